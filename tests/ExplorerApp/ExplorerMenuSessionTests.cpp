// The main menu in the test session: its Preferences item against a stub agent, and keys typed with xdotool into
// a window that carries the menu bar.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "Common/DisplayTools.h"
#include "Common/PrivateBus.h"
#include "Common/SessionDisplay.h"
#include "Common/TypedKeys.h"
#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerApp/ExplorerMainMenu.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::test {
namespace {

using namespace std::chrono_literals;
using explorer::CommandID;

class ExplorerMenuSessionTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", FileNameCodec::encode(root.filePath(QStringLiteral("runtime"))));
        qputenv("QV_STUB_AGENT_NAME", agentName.toUtf8());
        qputenv("QV_STUB_AGENT_LOG", FileNameCodec::encode(root.filePath(QStringLiteral("agent.log"))));
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
    }

    void TearDown() override
    {
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (SuiteBus::isRunning(agentName)) {
            bool quit = false;
            SuiteBus::quit(agentName, 10s, qApp, [&](bool vanished) { quit = vanished; });
            EXPECT_TRUE(waitUntil([&] { return quit; }));
        }
        WindowFrames::setStore(nullptr);
    }

    /// The delegate with its menu built, asking the agent found at `agentPath`.
    void make(const QString& agentPath)
    {
        ExplorerAppDelegate::Environment environment;
        environment.preferences = bench.preferences;
        environment.standardDefaults = std::make_shared<InMemoryStore>();
        environment.window = bench.services();
        environment.exit = [] {};
        PreferencesRequest::Environment request;
        request.agentBundleID = agentName;
        request.agentPath = agentPath;
        environment.preferencesRequest = request;
        delegate = std::make_unique<ExplorerAppDelegate>(std::move(environment));
        delegate->updateMainMenu();
        ASSERT_NE(delegate->mainMenu()->preferencesItem(), nullptr);
    }

    /// The first window, shown at the start folder and active.
    void launch()
    {
        explorer::ExplorerSettings settings;
        settings.startFolder = bench.folder(QStringLiteral("início ç"));
        ASSERT_TRUE(bench.preferences->set(settings, explorer::ExplorerSettings::key()).result());
        QSignalSpy finished(delegate.get(), &ExplorerAppDelegate::launchFinished);
        delegate->applicationDidFinishLaunching({});
        ASSERT_TRUE(finished.count() > 0 || finished.wait());
        ASSERT_EQ(delegate->windowControllers().size(), 1);
        activate(delegate->windowControllers().front());
    }

    void activate(ExplorerWindowController* controller)
    {
        controller->window()->makeKeyAndOrderFront();
        QWidget* group = controller->window()->tabGroup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
        ASSERT_TRUE(qv::test::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(group->winId())}));
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == group; }));
    }

    QStringList agentEvents() const
    {
        QFile log(root.filePath(QStringLiteral("agent.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QStringList warnings() const { return bench.dialogs->asked.filter(QStringLiteral("warning: ")); }

    const QString agentName =
        QStringLiteral("app.quorvelle.test.explorerprefs%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir root;
    ExplorerWindowBench bench;
    std::unique_ptr<ExplorerAppDelegate> delegate;
};

TEST_F(ExplorerMenuSessionTests, preferencesAskTheAgentForTheExplorerPaneWhetherItRunsOrNot)
{
    ASSERT_TRUE(SessionKeychain::rotate());
    ASSERT_NO_FATAL_FAILURE(make(QV_STUB_AGENT_PATH));
    QAction* item = delegate->mainMenu()->preferencesItem();
    item->trigger();  // not running: started, then asked
    ASSERT_TRUE(waitUntil([&] { return agentEvents().count(QStringLiteral("pane explorer")) == 1; }))
        << qPrintable(agentEvents().join(u' '));
    item->trigger();  // running: asked at once
    ASSERT_TRUE(waitUntil([&] { return agentEvents().count(QStringLiteral("pane explorer")) == 2; }))
        << qPrintable(agentEvents().join(u' '));
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_TRUE(delegate->windowControllers().isEmpty());
}

TEST_F(ExplorerMenuSessionTests, anAgentThatCannotStartIsShownSelectedInAnExplorerWindow)
{
    ASSERT_TRUE(SessionKeychain::rotate());
    const QString apps = bench.folder(QStringLiteral("apps ç"));
    // The agent's file is there but cannot be run.
    const QString agent = bench.file(QStringLiteral("apps ç/quorvelle"));
    ASSERT_NO_FATAL_FAILURE(make(agent));
    LogCapture capture;  // the failed start is logged
    delegate->mainMenu()->preferencesItem()->trigger();
    ASSERT_TRUE(waitUntil([&] {
        const QList<ExplorerWindowController*> windows = delegate->windowControllers();
        return windows.size() == 1 && windows.front()->currentFolder() == apps
               && windows.front()->list()->selectedPaths() == QStringList{agent};
    }));
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(ExplorerMenuSessionTests, withoutAnAgentTheMissingAlertShowsOnTheWindowOrOnItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(make(root.filePath(QStringLiteral("nowhere/quorvelle"))));
    const QString expected = QStringLiteral("warning: %1 | %2 | %3")
                                 .arg(L::string(QStringLiteral("explorer.alert.rerurMissing.title")),
                                      L::string(QStringLiteral("explorer.alert.rerurMissing.message")),
                                      L::string(QStringLiteral("explorer.dialog.ok")));
    delegate->mainMenu()->preferencesItem()->trigger();
    ASSERT_TRUE(waitUntil([&] { return warnings().size() == 1; }));
    EXPECT_EQ(warnings().front(), expected);
    // No window: application-modal.
    EXPECT_FALSE(bench.dialogs->lastHadWindow);

    ASSERT_NO_FATAL_FAILURE(launch());
    // The menu bar's own key, in any explorer window, on the primary modifier as every command.
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
    ASSERT_TRUE(waitUntil([&] { return warnings().size() == 2; }));
    EXPECT_EQ(warnings().back(), expected);
    // A sheet on the window.
    EXPECT_TRUE(bench.dialogs->lastHadWindow);
}

TEST_F(ExplorerMenuSessionTests, everyKeyOfACommandWorksOnceBesideTheMenuBar)
{
    ASSERT_NO_FATAL_FAILURE(make(root.filePath(QStringLiteral("nowhere/quorvelle"))));
    ASSERT_NO_FATAL_FAILURE(launch());
    ExplorerWindowController* first = delegate->windowControllers().front();
    ASSERT_NE(first->window()->tabGroup()->findChild<QMenuBar*>(QStringLiteral("explorerMenuBar")), nullptr);
    const QList<QKeySequence> keys =
        CommandMenuKeys{delegate->rerur().shortcutPolicy(SatelliteModuleID::explorer)}.keySequences(
            CommandID::newWindow);
    ASSERT_FALSE(keys.isEmpty());
    // The open menu shows what the window answers; a closed one holds no key beside the window's.
    QAction* item = delegate->mainMenu()->commandItem(CommandID::newWindow);
    EXPECT_TRUE(item->shortcuts().isEmpty());
    auto* bar = first->window()->tabGroup()->findChild<QMenuBar*>(QStringLiteral("explorerMenuBar"));
    QMenu* file = delegate->mainMenu()->menu(QStringLiteral("menu.file"));
    ASSERT_NE(file, nullptr);
    ASSERT_NO_FATAL_FAILURE(activate(first));
    const QPoint title = bar->mapToGlobal(bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y()),
                                   QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return file->isVisible(); }));
    EXPECT_EQ(item->shortcuts(), keys);
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(waitUntil([&] { return !file->isVisible(); }));
    EXPECT_TRUE(item->shortcuts().isEmpty());
    for (const QKeySequence& key : keys) {
        SCOPED_TRACE(key.toString().toStdString());
        const qsizetype before = delegate->windowControllers().size();
        ASSERT_NO_FATAL_FAILURE(activate(first));
        ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), qv::test::xdotoolKey(key)}));
        ASSERT_TRUE(waitUntil([&] { return delegate->windowControllers().size() == before + 1; }));
        // The window opens its new window at its own folder.
        EXPECT_EQ(delegate->windowControllers().back()->currentFolder(), first->currentFolder());
    }
}

// While the menu bar holds the keyboard (Escape closed a menu opened with the mouse, or Alt alone brought it there),
// the next command key works at once: New Tab opens a tab, and the keyboard has left the bar.
TEST_F(ExplorerMenuSessionTests, aCommandKeyWorksWhileTheMenuBarHoldsTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(make(root.filePath(QStringLiteral("nowhere/quorvelle"))));
    ASSERT_NO_FATAL_FAILURE(launch());
    const QList<QKeySequence> newTab =
        CommandMenuKeys{delegate->rerur().shortcutPolicy(SatelliteModuleID::explorer)}.keySequences(CommandID::newTab);
    ASSERT_FALSE(newTab.isEmpty());
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape closed a menu" : "Alt alone");
        ExplorerWindowController* first = delegate->windowControllers().front();
        ASSERT_NO_FATAL_FAILURE(activate(first));
        WindowTabGroup* group = first->window()->tabGroup();
        auto* bar = group->findChild<QMenuBar*>(QStringLiteral("explorerMenuBar"));
        ASSERT_NE(bar, nullptr);
        if (byEscape) {
            QMenu* file = delegate->mainMenu()->menu(QStringLiteral("menu.file"));
            ASSERT_NE(file, nullptr);
            const QPoint title = bar->mapToGlobal(bar->actionGeometry(file->menuAction()).center());
            ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mousemove"), QString::number(title.x()),
                                           QString::number(title.y()), QStringLiteral("click"), QStringLiteral("1")}));
            ASSERT_TRUE(waitUntil([&] { return file->isVisible(); }));
            ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            ASSERT_TRUE(waitUntil([&] { return !file->isVisible(); }));
        } else {
            ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), QStringLiteral("alt")}));
        }
        ASSERT_TRUE(waitUntil([&] { return bar->hasFocus(); }));

        const qsizetype tabs = group->windows().size();
        ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), qv::test::xdotoolKey(newTab.front())}));
        ASSERT_TRUE(waitUntil([&] { return group->windows().size() == tabs + 1; }));
        EXPECT_FALSE(bar->hasFocus());
    }
}

}  // namespace
}  // namespace qv::explorerapp::test
