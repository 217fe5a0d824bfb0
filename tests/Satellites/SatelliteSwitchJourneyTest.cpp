// The document applications switched on and off in the running agent's settings window, as a user of scripts/run
// does: the agent started from the build tree, which the build lays out as an install (the agent in bin, the
// applications it carries in lib/quorvelle/satellites), its check boxes clicked through XTest, its window and the
// applications' windows read through the accessibility bus and the window manager's list.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "Common/AgentJourney.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/OnboardingStorage.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"
#include "QvTestPaths.h"

namespace qv::satellites::switchjourney {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

struct Application {
    const SatelliteDescriptor* descriptor;
    const char* moduleID;
    const char* nameKey;
};

const Application kExplorer{&SatelliteDescriptor::explorer(), "explorer", "module.explorer.name"};
const Application kNotes{&SatelliteDescriptor::notes(), "notes", "module.notes.name"};
const Application kPaint{&SatelliteDescriptor::paint(), "paint", "module.paint.name"};

class SatelliteSwitchJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        // As root the journey gives this process, and the agent it starts, an /opt of its own to install into.
        // Not the first run (no onboarding), and nothing on: the user switches the applications on.
        prepareJourney({});
        if (HasFatalFailure())
            return;
        // The explorer's questions were answered before, so that switching it on brings no onboarding window over
        // the settings.
        const OnboardingStatuses answered{{QStringLiteral("explorer.fullDiskAccess"), OnboardingItemStatus::declined},
                                          {QStringLiteral("explorer.folderConsent"), OnboardingItemStatus::declined},
                                          {QStringLiteral("explorer.automation"), OnboardingItemStatus::declined}};
        ASSERT_TRUE(OnboardingStorage::save(answered, *settings));
    }

    /// The preferences window brought forward again, over an application's window that opened on top: its detail
    /// pane, which shows the general page.
    Accessible showSettings()
    {
        const Accessible window = showPreferences();
        return window.isNull() ? Accessible() : detail(window);
    }

    bool enabled(const Application& app) const { return moduleEnabled(QString::fromLatin1(app.moduleID)); }

    /// Where the agent installs the application: the system folder when it may write there, else the user's.
    QString installedAt(const Application& app) const
    {
        const QString data = journey->folders().data();
        const SatelliteLocations l{QString(), QStringLiteral("/opt/quorvelle/apps"),
                                   data + QStringLiteral("/quorvelle/apps"), data + QStringLiteral("/applications")};
        return SatelliteInstaller::installURL(*app.descriptor, l, SatelliteInstaller::isWritableLocation(l.systemRoot));
    }

    /// Until a window of the application runs, shown, and the window manager lists it.
    bool waitForApplicationWindow(const Application& app)
    {
        return journey->waitFor([&] {
            for (const Accessible& candidate : journey->accessibility().desktop().children()) {
                if (candidate.name() != app.descriptor->embeddedName)
                    continue;
                bool shown = false;
                for (const Accessible& window : candidate.children())
                    shown = shown || window.has(AccessibleState::showing);
                const auto pid = journey->accessibility().connection().interface()->servicePid(candidate.service());
                if (!shown || !pid.isValid())
                    continue;
                const QList<quint32> managed = journey->display().managedWindows(qint64(pid.value()));
                for (const quint32 id : managed)
                    journey->display().watch(id);
                if (!managed.isEmpty())
                    return true;
            }
            return false;
        });
    }

    /// Until the user's default application for `type` is the application's desktop entry.
    bool waitForDefault(const QString& type, const Application& app)
    {
        const QString list = journey->folders().config() + QStringLiteral("/mimeapps.list");
        const QByteArray line = (type + u'=' + app.descriptor->bundleID + QStringLiteral(".desktop")).toUtf8();
        if (!journey->waitForPath(list))
            return false;
        return journey->waitFor([&] {
            QFile file(list);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(line);
        });
    }

    /// Opens the file as the user's desktop does, with its default application.
    bool openWithDefault(const QString& path)
    {
        QProcess gio;
        gio.setProcessEnvironment(journey->environment());
        // The application inherits gio's output: a pipe would close under it once gio has ended, and its next log
        // line would end it.
        const QString log = journey->folders().root() + QStringLiteral("/opened.log");
        gio.setStandardOutputFile(log, QIODevice::Append);
        gio.setStandardErrorFile(log, QIODevice::Append);
        gio.start(QStringLiteral("gio"), {QStringLiteral("open"), path});
        return gio.waitForFinished(int(qv::test::Journey::kBound.count())) && gio.exitCode() == 0;
    }
};

// A user runs the suite from the build tree and switches the explorer, the text editor and paint on in the general
// page: the explorer's window opens at once; the editor and paint become the defaults for their files, and a text
// file and an image opened from the desktop show in their windows. Switched off again, each quits and its installed
// copy goes.
TEST_F(SatelliteSwitchJourney, theApplicationsTheBuildCarriesSwitchOnOpenAndSwitchOff)
{
    ASSERT_FALSE(startAgent(QV_AGENT_PATH).isNull()) << journey->describe();

    const QString text = journey->home() + QStringLiteral("/nota.txt");
    const QString image = journey->home() + QStringLiteral("/imagem.png");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("uma nota\n") == 9);
        QImage pixels(16, 16, QImage::Format_RGB32);
        pixels.fill(Qt::darkCyan);
        ASSERT_TRUE(pixels.save(image, "PNG"));
    }

    const Accessible pane = showSettings();
    ASSERT_FALSE(pane.isNull()) << journey->describe();
    toggle(pane, L::text(kExplorer.nameKey));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitForApplicationWindow(kExplorer)) << journey->describe();
    EXPECT_TRUE(QFileInfo::exists(installedAt(kExplorer)));
    EXPECT_TRUE(enabled(kExplorer));

    struct Document {
        const Application& app;
        QString type;
        QString path;
    };
    for (const Document& document :
         {Document{kNotes, QStringLiteral("text/plain"), text}, Document{kPaint, QStringLiteral("image/png"), image}}) {
        SCOPED_TRACE(document.app.moduleID);
        // The application opened before lies over the settings; the page is built again after each switch, so the
        // box is looked up afresh.
        const Accessible pane = showSettings();
        ASSERT_FALSE(pane.isNull()) << journey->describe();
        toggle(pane, L::text(document.app.nameKey));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitForDefault(document.type, document.app)) << journey->describe();
        EXPECT_TRUE(QFileInfo::exists(installedAt(document.app)));
        ASSERT_TRUE(openWithDefault(document.path));
        EXPECT_TRUE(waitForApplicationWindow(document.app)) << journey->describe();
    }

    // Off: each application quits and its installed copy is removed, which the agent does only once it has quit.
    for (const Application* app : {&kExplorer, &kNotes, &kPaint}) {
        SCOPED_TRACE(app->moduleID);
        const Accessible pane = showSettings();
        ASSERT_FALSE(pane.isNull()) << journey->describe();
        toggle(pane, L::text(app->nameKey));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(journey->waitForPath(installedAt(*app), false)) << journey->describe();
        EXPECT_FALSE(enabled(*app));
    }
    EXPECT_TRUE(journey->isRunning());
}

// The agent laid out without the applications it should carry: switching each on says, under the switch the user
// clicked, that it could not be installed, and the agent's log says so too. The explorer's switch springs back;
// the editor's and paint's stay on, their pages showing the same line.
TEST_F(SatelliteSwitchJourney, aFailedSwitchOnIsSaidUnderTheSwitchClicked)
{
    // The layout of an install without any document application: the agent in bin, nothing under
    // lib/quorvelle/satellites. The agent is copied: it finds its folder from the kernel, which follows links.
    const QString layout = journey->folders().root() + QStringLiteral("/sem-aplicativos");
    ASSERT_TRUE(QDir().mkpath(layout + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(layout + QStringLiteral("/lib/quorvelle/satellites")));
    const QString agent = layout + QStringLiteral("/bin/quorvelle");
    ASSERT_TRUE(QFile::copy(QV_AGENT_PATH, agent));
    const Accessible window = startAgent(agent);
    ASSERT_FALSE(window.isNull()) << journey->describe();
    const Accessible pane = detail(window);
    ASSERT_FALSE(pane.isNull()) << journey->describe();

    for (const Application* app : {&kExplorer, &kNotes, &kPaint}) {
        SCOPED_TRACE(app->moduleID);
        const Accessible box = journey->waitFor(pane, kCheckBox, L::text(app->nameKey));
        ASSERT_FALSE(box.isNull()) << journey->describe();
        journey->display().click(box.center());
        const QString why = L::text("prefs.module.error.embeddedCopyMissing").arg(app->descriptor->embeddedName);
        const Accessible line = journey->waitFor(pane, QStringLiteral("label"), why);
        ASSERT_FALSE(line.isNull()) << journey->describe();
        EXPECT_TRUE(line.has(AccessibleState::showing));
        const bool staysOn = app != &kExplorer;
        const Accessible after = journey->waitFor(pane, kCheckBox, L::text(app->nameKey));
        ASSERT_FALSE(after.isNull()) << journey->describe();
        EXPECT_TRUE(journey->waitFor([&] { return after.has(AccessibleState::checked) == staysOn; }))
            << journey->describe();
        EXPECT_EQ(enabled(*app), staysOn);
        // Logged before the line is shown.
        EXPECT_TRUE(journey->output().contains(QStringLiteral("módulo ") + QString::fromLatin1(app->moduleID)))
            << journey->describe();
    }
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace
}  // namespace qv::satellites::switchjourney
