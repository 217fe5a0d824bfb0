#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>
#include <QSignalSpy>

#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PreviewPaneController.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp::test {
namespace {

using explorer::ExplorerSettings;
using explorer::OpenTarget;

class ExplorerAppDelegateTest : public ::testing::Test {
protected:
    ExplorerWindowBench bench;
    std::shared_ptr<InMemoryStore> defaults = std::make_shared<InMemoryStore>();
    int exits = 0;
    std::unique_ptr<LogCapture> offscreen = std::make_unique<LogCapture>();

    ~ExplorerAppDelegateTest() override
    {
        for (const qv::test::LogRecord& record : offscreen->records()) {
            // The picker's requests are logged by design.
            if (record.category == QStringLiteral("app.quorvelle.explorer.pickFolder"))
                continue;
            const QString& message = record.message;
            EXPECT_TRUE(message.contains(QStringLiteral("This plugin does not support")) ||
                        message.contains(QStringLiteral("ignorado")))
                << message.toStdString();
        }
    }

    std::unique_ptr<ExplorerAppDelegate> make(ExplorerSettings settings = {}, RerurPreferences rerur = {})
    {
        EXPECT_TRUE(bench.preferences->set(settings, ExplorerSettings::key()).result());
        EXPECT_TRUE(bench.preferences->set(rerur, RerurPreferences::key).result());
        ExplorerAppDelegate::Environment environment;
        environment.preferences = bench.preferences;
        environment.standardDefaults = defaults;
        environment.window = bench.services();
        environment.exit = [this] { ++exits; };
        return std::make_unique<ExplorerAppDelegate>(std::move(environment));
    }

    static void launch(ExplorerAppDelegate& delegate, const QStringList& arguments = {})
    {
        QSignalSpy finished(&delegate, &ExplorerAppDelegate::launchFinished);
        delegate.applicationDidFinishLaunching(arguments);
        ASSERT_TRUE(finished.count() > 0 || finished.wait());
    }
};

TEST_F(ExplorerAppDelegateTest, twoFoldersBeforeReadinessWithNewTabMakeOneWindowWithTwoTabs)
{
    ExplorerSettings settings;
    settings.openTarget = OpenTarget::newTab;
    auto delegate = make(settings);
    const QString one = bench.folder(QStringLiteral("um"));
    const QString two = bench.folder(QStringLiteral("dois ç"));
    delegate->open({one, two});
    EXPECT_TRUE(delegate->windowControllers().isEmpty());
    launch(*delegate);
    const auto controllers = delegate->windowControllers();
    ASSERT_EQ(controllers.size(), 2);
    EXPECT_EQ(controllers[0]->currentFolder(), one);
    EXPECT_EQ(controllers[1]->currentFolder(), two);
    EXPECT_EQ(controllers[0]->window()->tabGroup(), controllers[1]->window()->tabGroup());
    EXPECT_TRUE(controllers[0]->window()->tabGroup()->isTabBarVisible());
}

TEST_F(ExplorerAppDelegateTest, twoFoldersWithSameWindowShowTheSecondInTheFirstWindow)
{
    auto delegate = make();
    const QString one = bench.folder(QStringLiteral("um"));
    const QString two = bench.folder(QStringLiteral("dois"));
    delegate->open({one, two});
    launch(*delegate);
    const auto controllers = delegate->windowControllers();
    ASSERT_EQ(controllers.size(), 1);
    EXPECT_EQ(controllers[0]->currentFolder(), two);
    EXPECT_TRUE(controllers[0]->navigation().canGoBack());
}

TEST_F(ExplorerAppDelegateTest, fileGoesToItsDefaultApplicationAndOpensNoWindow)
{
    auto delegate = make();
    launch(*delegate);
    const int before = int(delegate->windowControllers().size());
    const QString file = bench.file(QStringLiteral("carta\nnova.txt"));
    delegate->open({file});
    EXPECT_EQ(bench.openedFiles, QStringList{file});
    EXPECT_EQ(delegate->windowControllers().size(), before);
}

// A launch asked only to open files hands them on and opens no window of its own; a folder asked for beside them
// opens, and a launch whose paths named nothing opens the default window.
TEST_F(ExplorerAppDelegateTest, aLaunchWithFilesOnlyOpensNoWindowOfItsOwn)
{
    const QString file = bench.file(QStringLiteral("carta\nnova.txt"));
    const QString folder = bench.folder(QStringLiteral("pedida ç"));
    struct Case {
        const char* name;
        QStringList paths;
        QStringList windows;
    };
    const Case cases[] = {
        {"a file", {file}, {}},
        {"a file and a folder", {file, folder}, {folder}},
        {"a path that names nothing", {bench.path(QStringLiteral("não existe"))}, {bench.root.path()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.openedFiles.clear();
        auto delegate = make();
        delegate->open(c.paths);
        launch(*delegate);
        QStringList windows;
        for (ExplorerWindowController* controller : delegate->windowControllers())
            windows.append(controller->currentFolder());
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(bench.openedFiles, c.paths.contains(file) ? QStringList{file} : QStringList{});
    }
}

// The tab bar shows from the second tab on and goes again with it.
TEST_F(ExplorerAppDelegateTest, theTabBarShowsFromTwoTabsOn)
{
    auto delegate = make();
    launch(*delegate);
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    ExplorerWindowController* first = delegate->windowControllers().front();
    WindowTabGroup* group = first->window()->tabGroup();
    EXPECT_FALSE(group->isTabBarVisible());
    ExplorerWindowController* second =
        delegate->openWindow(bench.folder(QStringLiteral("segunda")), first->window(), true, std::nullopt);
    ASSERT_EQ(second->window()->tabGroup(), group);
    EXPECT_TRUE(group->isTabBarVisible());
    second->window()->closeWindow();
    ASSERT_TRUE(waitUntil([&] { return delegate->windowControllers().size() == 1; }));
    EXPECT_FALSE(group->isTabBarVisible());
}

// Paths that name nothing are refused with an alert naming each whole path, over the front window.
TEST_F(ExplorerAppDelegateTest, missingPathsAndRelativePathsAreRefused)
{
    auto delegate = make();
    launch(*delegate);
    const int before = int(delegate->windowControllers().size());
    const QString missing = bench.path(QStringLiteral("não existe\nlinha"));
    {
        LogCapture refused;
        delegate->open({missing, QStringLiteral("relative/path"), QStringLiteral("http://example.com/x")});
        EXPECT_EQ(refused.messages().filter(QStringLiteral("ignorado")).size(), 3);
    }
    EXPECT_TRUE(bench.openedFiles.isEmpty());
    EXPECT_EQ(delegate->windowControllers().size(), before);
    const auto told = [](const QString& shown) -> QString {
        return QStringLiteral("error: ") + L::text("explorer.open.missing").arg(shown);
    };
    ASSERT_TRUE(waitUntil([&] { return bench.dialogs->asked.size() == 3; })) << bench.dialogs->asked.join(u'|').toStdString();
    EXPECT_EQ(bench.dialogs->asked,
              (QStringList{told(bench.path(QStringLiteral("não existe\u240Alinha"))), told(QStringLiteral("relative/path")),
                           told(QStringLiteral("http://example.com/x"))}));
    EXPECT_TRUE(bench.dialogs->lastHadWindow);
}

// A path asked for at launch whose name is not UTF-8 reaches its item; one that names nothing is told once the
// launch's window stands, over it.
TEST_F(ExplorerAppDelegateTest, aLaunchReachesNamesThatAreNotUtf8AndTellsWhatNamesNothing)
{
    const QByteArray odd = FileNameCodec::encode(bench.root.path()) + "/carta-\xe9.txt";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto removeOdd = qScopeGuard([&] { (void)::unlink(odd.constData()); });
    const QByteArray oddFolder = FileNameCodec::encode(bench.root.path()) + "/pasta-\xe9";
    ASSERT_EQ(::mkdir(oddFolder.constData(), 0700), 0);
    const auto removeOddFolder = qScopeGuard([&] { (void)::rmdir(oddFolder.constData()); });
    const QString gone = FileNameCodec::decode(QByteArray(FileNameCodec::encode(bench.root.path()) + "/sumiu-\xe9.txt"));

    auto delegate = make();
    LogCapture refused;
    delegate->open({FileNameCodec::decode(odd), gone, FileNameCodec::decode(oddFolder)});
    EXPECT_TRUE(bench.dialogs->asked.isEmpty()) << "told before any window stands";
    launch(*delegate);
    EXPECT_EQ(bench.openedFiles, QStringList{FileNameCodec::decode(odd)});
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    EXPECT_EQ(delegate->windowControllers().front()->currentFolder(), FileNameCodec::decode(oddFolder));
    ASSERT_TRUE(waitUntil([&] { return bench.dialogs->asked.size() == 1; }));
    EXPECT_EQ(bench.dialogs->asked.first(),
              QStringLiteral("error: ")
                  + L::text("explorer.open.missing").arg(bench.root.path() + QStringLiteral("/sumiu-\uFFFD.txt")));
    EXPECT_TRUE(bench.dialogs->lastHadWindow);
}

TEST_F(ExplorerAppDelegateTest, activateWithNoWindowOpensAtTheStartFolderOrAtHome)
{
    ExplorerSettings settings;
    settings.startFolder = bench.folder(QStringLiteral("início"));
    for (const bool withStart : {true, false}) {
        auto delegate = make(withStart ? settings : ExplorerSettings{});
        launch(*delegate);
        for (ExplorerWindowController* controller : delegate->windowControllers())
            controller->window()->closeWindow();
        QSignalSpy opened(delegate.get(), &ExplorerAppDelegate::windowOpened);
        ASSERT_TRUE(waitUntil([&] { return delegate->windowControllers().isEmpty(); }));
        delegate->handleReopen();
        ASSERT_EQ(delegate->windowControllers().size(), 1);
        EXPECT_EQ(delegate->windowControllers()[0]->currentFolder(),
                  withStart ? *settings.startFolder : bench.root.path());
    }
}

TEST_F(ExplorerAppDelegateTest, relaunchWithFoldersDoesNotRestoreTheSession)
{
    SatelliteWindowSession session;
    session.savedAt = systemWallNow()();
    SatelliteWindowSession::Window saved;
    saved.url = QUrl::fromLocalFile(bench.folder(QStringLiteral("sessão")));
    session.windows.append(saved);
    session.save(*defaults);
    const QStringList arguments{SatelliteWindowSession::restoreArgument};

    auto delegate = make();
    const QString asked = bench.folder(QStringLiteral("pedida"));
    delegate->open({asked});
    launch(*delegate, arguments);
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    EXPECT_EQ(delegate->windowControllers()[0]->currentFolder(), asked);

    // Without folders the same relaunch restores it.
    session.save(*defaults);
    auto restored = make();
    launch(*restored, arguments);
    ASSERT_EQ(restored->windowControllers().size(), 1);
    EXPECT_EQ(restored->windowControllers()[0]->currentFolder(), saved.url->toLocalFile());
}

TEST_F(ExplorerAppDelegateTest, revealingAnItemOpensAWindowAtItsFolderWithTheItemSelected)
{
    auto delegate = make();
    launch(*delegate);
    const QString item = bench.file(QStringLiteral("pasta/item\nnovo.txt"));
    ExplorerWindowController* controller = delegate->revealInNewWindow(item);
    EXPECT_EQ(controller->currentFolder(), bench.path(QStringLiteral("pasta")));
    ASSERT_TRUE(waitUntil([&] { return controller->list()->selectedPaths() == QStringList{item}; }));
}

TEST_F(ExplorerAppDelegateTest, lastWindowClosedQuitsOnlyWhenNotKeptInTheDock)
{
    RerurPreferences hidden;
    hidden.hiddenFromDockModuleIDs.insert(SatelliteModuleID::explorer);
    EXPECT_FALSE(make({}, RerurPreferences{})->shouldTerminateAfterLastWindowClosed());
    auto delegate = make({}, hidden);
    launch(*delegate);
    EXPECT_TRUE(delegate->shouldTerminateAfterLastWindowClosed());
}

TEST_F(ExplorerAppDelegateTest, quitSavesTheBrowseTabsAndEndsAtOnce)
{
    ExplorerSettings settings;
    settings.openTarget = OpenTarget::newTab;
    auto delegate = make(settings);
    delegate->open({bench.folder(QStringLiteral("um")), bench.folder(QStringLiteral("dois"))});
    launch(*delegate);
    delegate->openFolderPicker(explorer::PickFolderRequest::Target::startFolder);
    delegate->terminate();
    delegate->terminate();
    EXPECT_EQ(exits, 1);
    const auto saved = SatelliteWindowSession::take(*defaults, systemWallNow()());
    Q_UNUSED(saved);
    const SatelliteWindowSession session = delegate->currentSession();
    ASSERT_EQ(session.windows.size(), 2);
    EXPECT_EQ(session.windows[0].group, session.windows[1].group);
}

TEST_F(ExplorerAppDelegateTest, languageOfTheSuiteTitlesThePickerWindow)
{
    RerurPreferences rerur;
    rerur.language = QStringLiteral("pt-BR");
    auto delegate = make({}, rerur);
    launch(*delegate);
    ExplorerWindowController* picker =
        delegate->openFolderPicker(explorer::PickFolderRequest::Target::startFolder);
    EXPECT_TRUE(picker->title().startsWith(QStringLiteral("Escolha a pasta inicial"))) << picker->title().toStdString();
    L::setPreferredLanguage(std::nullopt);
}

}  // namespace
}  // namespace qv::explorerapp::test
