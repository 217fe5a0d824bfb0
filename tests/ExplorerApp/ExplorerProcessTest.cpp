// The built explorer as the user meets it: started from its bundle in the test session, observed through its
// windows, its bus name and its exit status. Every wait is for something to become true, with a bound.
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "ExplorerImageIO/PdfPluginLoading.h"
#include "ExplorerProcessFixture.h"
#include "ImageIO/Exiv2PluginLoading.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/BundleManifest.h"
#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {
namespace {

constexpr int kBound = 60000;
const QString kBusName = QStringLiteral("app.quorvelle.explorer");

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kBound);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

class ExplorerProcessTest : public test::ExplorerProcessFixture {
protected:
    static QString windows() { return run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}); }
    static bool waitForWindow(const QString& title)
    {
        return QTest::qWaitFor([&] { return windows().contains(title); }, kBound);
    }
    static QString activeWindow()
    {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
    }
    static bool busNameOwned() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kBusName); }
    static bool waitForExit(QProcess* process, int* status)
    {
        if (!process->waitForFinished(kBound))
            return false;
        *status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        return true;
    }
};

// The program shows a window at the folder asked for, a second launch hands its folder over and leaves with 0,
// and a termination signal ends it with 0.
TEST_F(ExplorerProcessTest, showsTheFolderHandsOverASecondLaunchAndQuitsOnSignal)
{
    const QString first = path(QStringLiteral("files/primeira ção"));
    const QString second = path(QStringLiteral("files/segunda"));
    QDir().mkpath(first);
    QDir().mkpath(second);
    QProcess* explorer = launch({first});
    ASSERT_TRUE(waitForWindow(QStringLiteral("primeira ção"))) << windows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(&ExplorerProcessTest::busNameOwned, kBound));

    QProcess* relaunch = launch({second, QStringLiteral("http://example.com/"), path(QStringLiteral("missing"))});
    int status = -2;
    ASSERT_TRUE(waitForExit(relaunch, &status));
    EXPECT_EQ(status, 0);
    // The open target is the same window by default: the first window now shows the second folder.
    ASSERT_TRUE(waitForWindow(QStringLiteral("segunda"))) << windows().toStdString();

    ::kill(pid_t(explorer->processId()), SIGTERM);
    ASSERT_TRUE(waitForExit(explorer, &status));
    EXPECT_EQ(status, 0);
}

// The build's install script gives an explorer bundle that matches its manifest, with the metadata probe beside
// the program, and the explorer starts from it and quits when asked over the bus.
TEST_F(ExplorerProcessTest, startsFromItsInstalledBundle)
{
    const QString prefix = path(QStringLiteral("prefix"));
    QProcess install;
    QProcessEnvironment installEnvironment = QProcessEnvironment::systemEnvironment();
    installEnvironment.remove(QStringLiteral("DESTDIR"));
    install.setProcessEnvironment(installEnvironment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QV_CMAKE_PATH, {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-P"),
                                  qv::test::buildPath(u"cmake_install.cmake")});
    ASSERT_TRUE(install.waitForFinished(kBound));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QString folder = prefix + QStringLiteral("/lib/quorvelle/satellites/Quorvelle Explorer");
    const auto manifest = BundleManifest::read(folder);
    ASSERT_TRUE(manifest.has_value());
    EXPECT_TRUE(manifest->matches(folder));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Contents/bin/qv-metadata-probe")).isExecutable());
    // The PDF reader travels in the bundle's own lib/quorvelle, where its program looks first, listed like every
    // file, and is of this build.
    const QString reader = QStringLiteral("Contents/lib/quorvelle/") + QString::fromLatin1(explorer::pdfPluginFileName);
    EXPECT_TRUE(manifest->files.contains(reader));
    const auto loaded =
        explorer::detail::loadPdfPlugin(FileNameCodec::encode(QString(folder + u'/' + reader)).constData());
    EXPECT_TRUE(loaded.has_value());
    // Installed programs beside the agent (bin) find it in lib/quorvelle.
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/lib/quorvelle/")
                                  + QString::fromLatin1(explorer::pdfPluginFileName)));
    // The metadata's exiv2 side, the same way.
    const QString metadata =
        QStringLiteral("Contents/lib/quorvelle/") + QString::fromLatin1(image::exiv2PluginFileName);
    EXPECT_TRUE(manifest->files.contains(metadata));
    EXPECT_NE(image::detail::loadExiv2Plugin(FileNameCodec::encode(QString(folder + u'/' + metadata)).constData()),
              nullptr);
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/lib/quorvelle/")
                                  + QString::fromLatin1(image::exiv2PluginFileName)));
    const ApplicationBundle bundle{folder};
    EXPECT_EQ(bundle.bundleIdentifier(), kBusName);
    const auto executable = bundle.executablePath();
    ASSERT_TRUE(executable.has_value());

    const QString shown = path(QStringLiteral("files/instalada"));
    QDir().mkpath(shown);
    QProcess* explorer = launch({shown}, *executable);
    ASSERT_TRUE(waitForWindow(QStringLiteral("instalada"))) << windows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(&ExplorerProcessTest::busNameOwned, kBound));
    ASSERT_TRUE(QDBusConnection::sessionBus().send(
        QDBusMessage::createMethodCall(kBusName, QStringLiteral("/app/quorvelle/Application"),
                                       QStringLiteral("app.quorvelle.Application1"), QStringLiteral("Quit"))));
    int status = -2;
    ASSERT_TRUE(waitForExit(explorer, &status));
    EXPECT_EQ(status, 0);
}

// The language the agent writes into the explorer's domain titles the first window (a folder picker's title is
// made of texts).
TEST_F(ExplorerProcessTest, languageInItsDomainTitlesTheFirstWindow)
{
    const QString config = path(QStringLiteral("config"));
    SatelliteLanguage::apply(QStringLiteral("pt-BR"), [&](const QString& domain) {
        return UserDefaults::open(domain, config + QStringLiteral("/quorvelle"));
    });
    const QString title = L::string(QStringLiteral("explorer.pickFolder.title.startFolder"), QStringLiteral("pt-BR"));
    ASSERT_NE(title, L::string(QStringLiteral("explorer.pickFolder.title.startFolder"), QStringLiteral("en")));
    QProcess* explorer = launch({QStringLiteral("--pick-folder"), QStringLiteral("explorer.startFolder")});
    ASSERT_TRUE(waitForWindow(title)) << windows().toStdString();
    ::kill(pid_t(explorer->processId()), SIGTERM);
    int status = -2;
    ASSERT_TRUE(waitForExit(explorer, &status));
    EXPECT_EQ(status, 0);
}

// Kept in the Dock (the default), the explorer outlives its last window; Activate() then opens one at home.
TEST_F(ExplorerProcessTest, closingTheLastWindowKeepsTheProcessAndActivateOpensOneAtHome)
{
    const QString folder = path(QStringLiteral("files/última"));
    QDir().mkpath(folder);
    QProcess* explorer = launch({folder});
    ASSERT_TRUE(waitForWindow(QStringLiteral("última"))) << windows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(&ExplorerProcessTest::busNameOwned, kBound));
    run(QStringLiteral("wmctrl"), {QStringLiteral("-c"), QStringLiteral("última")});
    ASSERT_TRUE(QTest::qWaitFor([] { return !windows().contains(QStringLiteral("última")); }, kBound));
    EXPECT_EQ(explorer->state(), QProcess::Running);
    // A process that had quit could not answer: the new window proves it still runs.
    ASSERT_TRUE(QDBusConnection::sessionBus().send(
        QDBusMessage::createMethodCall(kBusName, QStringLiteral("/app/quorvelle/Application"),
                                       QStringLiteral("app.quorvelle.Application1"), QStringLiteral("Activate"))));
    ASSERT_TRUE(waitForWindow(QStringLiteral("home"))) << windows().toStdString();
    EXPECT_EQ(explorer->state(), QProcess::Running);
    ::kill(pid_t(explorer->processId()), SIGTERM);
    int status = -2;
    ASSERT_TRUE(waitForExit(explorer, &status));
    EXPECT_EQ(status, 0);
}

// Started by the agent in the background, the explorer shows its window without taking the focus from the window
// that holds it.
TEST_F(ExplorerProcessTest, backgroundLaunchShowsItsWindowWithoutActivatingIt)
{
    // With nothing focused, the window manager gives the focus to a window that stays, or one that maps next, when
    // another leaves: a window of the test holds it before the launch.
    QWidget holder;
    holder.setWindowTitle(QStringLiteral("em primeiro plano"));
    holder.setGeometry(60, 60, 300, 200);
    holder.show();
    holder.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder, kBound));
    const QString holderId = QString::number(holder.winId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == holderId; }, kBound)) << activeWindow().toStdString();

    m_environment.insert(QStringLiteral("QV_LAUNCH_ACTIVATES"), QStringLiteral("0"));
    const QString folder = path(QStringLiteral("files/ao fundo"));
    QDir().mkpath(folder);
    QProcess* explorer = launch({folder});
    ASSERT_TRUE(waitForWindow(QStringLiteral("ao fundo"))) << windows().toStdString();
    // The window manager decides on the focus while it takes a window in, before listing it, and publishes the
    // decision as it handles the focus events. It handles events in order: once it has answered the holder's
    // title change, made after the listing, the active window it publishes includes its answer to the map.
    holder.setWindowTitle(QStringLiteral("em primeiro plano, depois"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return run(QStringLiteral("xprop"),
                       {QStringLiteral("-id"), holderId, QStringLiteral("_NET_WM_VISIBLE_NAME")})
                .contains(QStringLiteral("depois"));
        },
        kBound));
    EXPECT_EQ(activeWindow(), holderId) << windows().toStdString();
    EXPECT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed(), holderId);
    ::kill(pid_t(explorer->processId()), SIGTERM);
    int status = -2;
    ASSERT_TRUE(waitForExit(explorer, &status));
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace qv::explorerapp
