// The document-application modules over the production installer, default-handler registrar and Dock pinner, in
// private XDG folders, a private GSettings world and the test's own session bus: the stand-in's test bundles are
// the agent's embedded copies.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/PrivateBus.h"
#include "Platform/FileNameCodec.h"
#include "PlatformGSettings/SystemDockPreferences.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/System/DockPersistentApps.h"
#include "QuorvelleCore/System/SystemDockPinner.h"
#include "SatelliteFixture.h"
#include "SatelliteModuleFixture.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/NotesModule.h"
#include "Satellites/PaintModule.h"
#include "Satellites/WorkspaceHandlerRegistrar.h"

namespace qv::satellites::test {
namespace {

const QString kShellSchema = QStringLiteral(R"(<schemalist><schema id="org.gnome.shell" path="/org/gnome/shell/">
  <key name="favorite-apps" type="as"><default>['org.example.Files.desktop']</default></key></schema></schemalist>)");

class SatelliteEndToEndTest : public ::testing::Test, public qv::test::XdgFixture {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
            GTEST_SKIP() << "runs inside scripts/test-session";
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        // The favourites schema of a shell, compiled into this test's folders; GSettings reads the folder at its
        // first use in this process, and gsettings children inherit it.
        const QString schemas = folders.root() + QStringLiteral("/schemas");
        qv::test::writeFile(schemas + QStringLiteral("/shell.gschema.xml"), kShellSchema.toUtf8());
        QProcess compile;
        compile.start(QStringLiteral("glib-compile-schemas"), {schemas});
        ASSERT_TRUE(compile.waitForFinished(30000));
        ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().constData();
        qputenv("GSETTINGS_SCHEMA_DIR", FileNameCodec::encode(schemas));
        qputenv("GSETTINGS_BACKEND", "keyfile");

        addSystemApplication(QStringLiteral("org.example.Editor.desktop"), QStringLiteral("text/plain;"));
        qv::test::writeFile(systemList(), "[Default Applications]\ntext/plain=org.example.Editor.desktop\n");
        for (const auto* d : {&SatelliteDescriptor::explorer(), &SatelliteDescriptor::notes()})
            qv::test::copyTestBundle(d->embeddedName, locations().embeddedPath(*d), d->bundleID, QStringLiteral("1.0"));
        installer = std::make_shared<SatelliteInstaller>(locations(), std::make_shared<BusSatelliteProcessControl>(),
                                                         SatelliteInstaller::Timing{});
        const SatelliteLocations l = locations();
        pinner = std::make_shared<SystemDockPinner>(std::make_shared<platform::SystemDockPreferences>(),
                                                    [l](const SatelliteDescriptor& d) -> std::optional<QString> {
                                                        const auto copy = SatelliteInstaller::installedCopy(d, l);
                                                        return copy ? std::optional(copy->location) : std::nullopt;
                                                    });
    }
    void TearDown() override
    {
        // A launched copy holds this test's output open: until it has quit, ctest would wait for it.
        for (const auto* d : {&SatelliteDescriptor::explorer(), &SatelliteDescriptor::notes()}) {
            if (!SuiteBus::isRunning(d->bundleID))
                continue;
            BusSatelliteProcessControl().requestQuit(d->bundleID);
            EXPECT_TRUE(QTest::qWaitFor([d] { return !SuiteBus::isRunning(d->bundleID); }, 30000))
                << qPrintable(d->bundleID);
        }
    }

    std::shared_ptr<WorkspaceHandlerRegistrar> registrar()
    {
        return std::make_shared<WorkspaceHandlerRegistrar>(
            settings, HandlerWorkspace::xdg(libraryFolders(), userList()), locations());
    }
    /// The shell's favourites as gsettings, another program, reads them.
    QString favourites() const
    {
        QProcess gsettings;
        gsettings.start(QStringLiteral("gsettings"),
                        {QStringLiteral("get"), QStringLiteral("org.gnome.shell"), QStringLiteral("favorite-apps")});
        EXPECT_TRUE(gsettings.waitForFinished(30000));
        return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
    }
    static void settle(SatelliteModule& module)
    {
        if (!module.hasPendingWork())
            return;
        QSignalSpy idle(&module, &SatelliteModule::idle);
        ASSERT_TRUE(idle.wait(60000));
    }

    std::shared_ptr<SharedMemoryStore> memory = std::make_shared<SharedMemoryStore>();
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(
        memory, PreferencesChanged::notificationName,
        SignedChannel::fixed(SessionToken::random(), std::make_shared<LocalNotificationCenter>()));
    std::shared_ptr<SatelliteInstaller> installer;
    std::shared_ptr<SystemDockPinner> pinner;
};

// Switching the text editor on installs it with its desktop entry, pins it and makes it the default for plain text;
// switching it off unpins it, quits the running editor and removes the copy, and leaves the default as it is.
TEST_F(SatelliteEndToEndTest, TheTextEditorIsInstalledPinnedAndMadeTheDefaultThenQuitAndRemoved)
{
    const SatelliteDescriptor& notes = SatelliteDescriptor::notes();
    const QString entry = locations().applicationsFolder + u'/' + notes.bundleID + QStringLiteral(".desktop");
    NotesModule module(installer, registrar(), *settings, {});
    module.setDockPinner(pinner);

    ASSERT_TRUE(module.userEnabled());
    settle(module);
    ASSERT_FALSE(module.lastError()) << qPrintable(module.lastError()->message);
    const auto copy = SatelliteInstaller::installedCopy(notes, locations());
    ASSERT_TRUE(copy.has_value());
    EXPECT_TRUE(SatelliteInstaller::isIntact(copy->location, locations().embeddedPath(notes)));
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(favourites(),
              QStringLiteral("['org.example.Files.desktop', '%1']").arg(DockPersistentApps::entry(notes.bundleID)));
    EXPECT_EQ(gioDefault(QStringLiteral("text/plain")), notes.bundleID + QStringLiteral(".desktop"));

    // The editor runs, as a user started it.
    ASSERT_TRUE(QCoro::waitFor(installer->open(notes)).has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return SuiteBus::isRunning(notes.bundleID); }, 30000));

    module.userDisabled();
    settle(module);
    EXPECT_FALSE(module.lastError());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !SuiteBus::isRunning(notes.bundleID); }, 30000));
    EXPECT_FALSE(SatelliteInstaller::installedCopy(notes, locations()).has_value());
    EXPECT_FALSE(QFileInfo::exists(copy->location));
    EXPECT_EQ(favourites(), QStringLiteral("['org.example.Files.desktop']"));
    // The user's choice still names the editor (gio passes over the removed entry); nothing was given back.
    const QByteArray choice = "text/plain=" + notes.bundleID.toUtf8() + ".desktop";
    EXPECT_TRUE(read(userList()).contains(choice)) << read(userList()).constData();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

// Switching the explorer on installs and launches it.
TEST_F(SatelliteEndToEndTest, SwitchingTheExplorerOnLaunchesIt)
{
    const SatelliteDescriptor& explorer = SatelliteDescriptor::explorer();
    ExplorerModule module(installer, *settings, [] {}, {});
    module.setDockPinner(pinner);
    ASSERT_FALSE(SuiteBus::isRunning(explorer.bundleID));
    ASSERT_TRUE(module.userEnabled());
    settle(module);
    ASSERT_FALSE(module.lastError()) << qPrintable(module.lastError()->message);
    EXPECT_TRUE(QTest::qWaitFor([&] { return SuiteBus::isRunning(explorer.bundleID); }, 30000));
    EXPECT_TRUE(SatelliteInstaller::installedCopy(explorer, locations()).has_value());
}

// An install that cannot happen (the agent carries no copy of the paint program here) is the module's announced
// error, which its pane shows, and the program is neither pinned nor made a default.
TEST_F(SatelliteEndToEndTest, AFailedInstallIsAnnouncedAndNothingElseIsDone)
{
    const SatelliteDescriptor& paint = SatelliteDescriptor::paint();
    PaintModule module(installer, registrar(), *settings);
    module.setDockPinner(pinner);
    QSignalSpy errors(&module, &Module::errorOccurred);
    qv::test::LogCapture log;
    ASSERT_TRUE(module.userEnabled());
    settle(module);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.satellites")).size(), 1);
    ASSERT_TRUE(module.lastError());
    EXPECT_EQ(module.lastError()->domain, SatelliteModule::installErrorDomain);
    EXPECT_EQ(module.lastError()->code, qint64(SatelliteInstallError::Kind::embeddedCopyMissing));
    EXPECT_EQ(module.lastFailure(), module.lastError());
    EXPECT_FALSE(SatelliteInstaller::installedCopy(paint, locations()).has_value());
    EXPECT_EQ(favourites(), QStringLiteral("['org.example.Files.desktop']"));
    EXPECT_EQ(gioDefault(QStringLiteral("image/png")), QStringLiteral("none"));
}

}  // namespace
}  // namespace qv::satellites::test
