// The explorer's window session: browse tabs captured by window at quit, and windows, tabs, the selected tab and
// frames rebuilt from a session taken at a relaunch, offscreen.
#include <sys/stat.h>

#include <QSignalSpy>

#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerWindowTestSupport.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp::test {
namespace {

using namespace std::chrono_literals;
using explorer::PickFolderRequest;

class ExplorerSessionTest : public ::testing::Test {
protected:
    ExplorerWindowBench bench;
    std::shared_ptr<InMemoryStore> defaults = std::make_shared<InMemoryStore>();
    // Whole seconds: the stored time keeps no finer part at the edges of the age window.
    WallClock::time_point now = WallClock::time_point(1'800'000'000s);
    std::unique_ptr<LogCapture> offscreen = std::make_unique<LogCapture>();

    std::unique_ptr<ExplorerAppDelegate> make()
    {
        ExplorerAppDelegate::Environment environment;
        environment.preferences = bench.preferences;
        environment.standardDefaults = defaults;
        environment.window = bench.services();
        environment.now = [this] { return now; };
        environment.exit = [] {};
        return std::make_unique<ExplorerAppDelegate>(std::move(environment));
    }

    static void launch(ExplorerAppDelegate& delegate, const QStringList& arguments)
    {
        QSignalSpy finished(&delegate, &ExplorerAppDelegate::launchFinished);
        delegate.applicationDidFinishLaunching(arguments);
        ASSERT_TRUE(finished.count() > 0 || finished.wait());
    }

    /// A delegate that opened only a picker, so that the test opens the browse windows itself.
    std::unique_ptr<ExplorerAppDelegate> launchedWithPicker()
    {
        auto delegate = make();
        launch(*delegate, PickFolderRequest::launchArguments(PickFolderRequest::Target::startFolder));
        return delegate;
    }

    static SatelliteWindowSession::Window entry(std::optional<QString> path, qint64 group, bool selected,
                                                std::optional<QRectF> frame = std::nullopt)
    {
        SatelliteWindowSession::Window window;
        if (path)
            window.url = QUrl::fromLocalFile(*path);
        window.group = group;
        window.isSelected = selected;
        window.frame = frame;
        return window;
    }

    std::unique_ptr<ExplorerAppDelegate> restore(const SatelliteWindowSession& session)
    {
        session.save(*defaults);
        auto delegate = make();
        launch(*delegate, {SatelliteWindowSession::restoreArgument});
        return delegate;
    }
};

// Two windows, the first with three tabs (the second selected) and in front, and the second alone, beside an open
// picker: the session holds the four browse tabs by window, each window's entries with its frame; the relaunch
// rebuilds them in the background, with the same tabs, selected tab and frames.
TEST_F(ExplorerSessionTest, twoWindowsWithTheirTabsComeBackAsTheyWere)
{
    const QRect groupFrame(40, 50, 900, 600);
    const QRect singleFrame(300, 200, 800, 500);
    const QStringList folders{bench.folder(QStringLiteral("um")), bench.folder(QStringLiteral("dois ç")),
                              bench.folder(QStringLiteral("três")), bench.folder(QStringLiteral("sozinha"))};
    SatelliteWindowSession session;
    {
        auto delegate = launchedWithPicker();
        ExplorerWindowController* first = delegate->openWindow(folders[0], nullptr, false, groupFrame);
        ExplorerWindowController* second = delegate->openWindow(folders[1], first->window(), false, std::nullopt);
        delegate->openWindow(folders[2], second->window(), false, std::nullopt);
        delegate->openWindow(folders[3], nullptr, false, singleFrame);
        // The group window in front, with its second tab shown.
        second->window()->orderFront();
        now = WallClock::time_point(1'700'000'000s);
        session = delegate->currentSession();
    }
    EXPECT_EQ(session.savedAt, WallClock::time_point(1'700'000'000s));
    ASSERT_EQ(session.windows.size(), 4);
    const QList<qint64> groups{0, 0, 0, 1};
    const QList<bool> selected{false, true, false, true};
    for (qsizetype i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(session.windows[i].url, QUrl::fromLocalFile(folders[i]));
        EXPECT_EQ(session.windows[i].group, groups[i]);
        EXPECT_EQ(session.windows[i].isSelected, selected[i]);
        EXPECT_EQ(session.windows[i].frame, QRectF(i < 3 ? groupFrame : singleFrame));
        EXPECT_FALSE(session.windows[i].id.has_value());
    }

    now += 599s;
    auto restored = restore(session);
    const auto controllers = restored->windowControllers();
    ASSERT_EQ(controllers.size(), 4);
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_EQ(controllers[i]->currentFolder(), folders[i]);
    WindowTabGroup* group = controllers[0]->window()->tabGroup();
    EXPECT_EQ(controllers[1]->window()->tabGroup(), group);
    EXPECT_EQ(controllers[2]->window()->tabGroup(), group);
    EXPECT_EQ(group->windows(),
              (QList<TabbedWindow*>{controllers[0]->window(), controllers[1]->window(), controllers[2]->window()}));
    EXPECT_EQ(group->selectedWindow(), controllers[1]->window());
    EXPECT_NE(controllers[3]->window()->tabGroup(), group);
    EXPECT_EQ(controllers[0]->window()->frame(), groupFrame);
    EXPECT_EQ(controllers[3]->window()->frame(), singleFrame);
    // Restored in the background: none of them was made key.
    for (ExplorerWindowController* controller : controllers)
        EXPECT_FALSE(controller->window()->isKeyWindow());
    // Captured again, the rebuilt windows give the same session.
    EXPECT_EQ(restored->currentSession().windows, session.windows);
}

// The picker is never part of the session: with only a picker open the session is empty, and restoring that opens
// no window at all.
/// The order of the controllers' windows in the program's front-to-back order of windows.
QList<ExplorerWindowController*> sessionWindowsFrontToBack(const QList<ExplorerWindowController*>& controllers)
{
    QList<ExplorerWindowController*> ordered;
    for (WindowTabGroup* group : WindowTabGroup::orderedGroups())
        for (ExplorerWindowController* controller : controllers)
            if (controller->window()->tabGroup() == group && !ordered.contains(controller))
                ordered.append(controller);
    return ordered;
}

// Windows are saved front to back, whatever order they opened in, and the relaunch brings them back in that order:
// the window that was in front is in front again, the one behind it behind it.
TEST_F(ExplorerSessionTest, theWindowInFrontComesBackInFront)
{
    const QStringList folders{bench.folder(QStringLiteral("primeira")), bench.folder(QStringLiteral("segunda")),
                              bench.folder(QStringLiteral("terceira ç"))};
    SatelliteWindowSession session;
    {
        auto delegate = launchedWithPicker();
        QList<ExplorerWindowController*> opened;
        for (const QString& folder : folders)
            opened.append(delegate->openWindow(folder, nullptr, false, std::nullopt));
        // Opened first, brought to the front last: first, third, second.
        opened[0]->window()->orderFront();
        ASSERT_EQ(sessionWindowsFrontToBack(opened), (QList{opened[0], opened[2], opened[1]}));
        session = delegate->currentSession();
    }
    QStringList saved;
    for (const SatelliteWindowSession::Window& window : session.windows)
        saved.append(window.url ? window.url->toLocalFile() : QString());
    EXPECT_EQ(saved, (QStringList{folders[0], folders[2], folders[1]}));

    auto restored = restore(session);
    QStringList shown;
    for (ExplorerWindowController* controller : sessionWindowsFrontToBack(restored->windowControllers()))
        shown.append(controller->currentFolder());
    EXPECT_EQ(shown, saved);
}

TEST_F(ExplorerSessionTest, aPickerIsNeverSavedAndAnEmptySessionOpensNothing)
{
    auto delegate = launchedWithPicker();
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    delegate->terminate();
    const auto bytes = defaults->data(SatelliteWindowSession::defaultsKey);
    ASSERT_TRUE(bytes.has_value());
    const auto saved = json::decodeBytes<SatelliteWindowSession>(*bytes);
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->windows.isEmpty());

    auto restored = make();
    launch(*restored, {SatelliteWindowSession::restoreArgument});
    EXPECT_TRUE(restored->windowControllers().isEmpty());
}

// The session is restored only within its age: up to 600 s old and up to 60 s ahead of this clock; otherwise the
// launch opens the one default window at the start folder.
TEST_F(ExplorerSessionTest, aSessionOutsideItsAgeIsNotRestored)
{
    const QString saved = bench.folder(QStringLiteral("salva"));
    struct Case {
        std::chrono::seconds age;
        bool restored;
    };
    for (const Case& c : {Case{600s, true}, Case{601s, false}, Case{-60s, true}, Case{-61s, false}}) {
        SCOPED_TRACE(c.age.count());
        SatelliteWindowSession session;
        session.savedAt = now - c.age;
        session.windows.append(entry(saved, 0, true));
        auto delegate = restore(session);
        const auto controllers = delegate->windowControllers();
        ASSERT_EQ(controllers.size(), 1);
        EXPECT_EQ(controllers[0]->currentFolder(), c.restored ? saved : bench.root.path());
    }
}

// An ordinary start opens its default window and leaves the stored session alone, so that the agent's relaunch still
// finds it; the relaunch takes it once.
TEST_F(ExplorerSessionTest, anOrdinaryStartLeavesTheSessionForTheRelaunch)
{
    const QString saved = bench.folder(QStringLiteral("guardada ç"));
    SatelliteWindowSession session;
    session.savedAt = now;
    session.windows.append(entry(saved, 0, true));
    session.save(*defaults);
    const std::optional<QByteArray> stored = defaults->data(SatelliteWindowSession::defaultsKey);
    ASSERT_TRUE(stored.has_value());
    {
        auto ordinary = make();
        launch(*ordinary, {});
        ASSERT_EQ(ordinary->windowControllers().size(), 1);
        EXPECT_EQ(ordinary->windowControllers()[0]->currentFolder(), bench.root.path());
    }
    EXPECT_EQ(defaults->data(SatelliteWindowSession::defaultsKey), stored);

    auto relaunched = make();
    launch(*relaunched, {SatelliteWindowSession::restoreArgument});
    ASSERT_EQ(relaunched->windowControllers().size(), 1);
    EXPECT_EQ(relaunched->windowControllers()[0]->currentFolder(), saved);
    EXPECT_FALSE(defaults->data(SatelliteWindowSession::defaultsKey).has_value());
}

// A window's frame is the one of its selected entry, else its first frame; every tab takes it. Entries without a
// URL, or with one that names no local file, open nothing, and the selection stays with its own folder. Frames no
// screen could hold are not applied.
TEST_F(ExplorerSessionTest, framesSelectionAndEntriesThatOpenNothing)
{
    const QString a = bench.folder(QStringLiteral("a"));
    const QString b = bench.folder(QStringLiteral("b"));
    const QString c = bench.folder(QStringLiteral("c"));
    const QRectF first(10, 20, 700, 500);
    SatelliteWindowSession session;
    session.savedAt = now;
    session.windows = {entry(std::nullopt, 0, true, QRectF(0, 0, 640, 480)), entry(a, 1, false, first),
                       entry(b, 1, true), entry(c, 1, false, QRectF(90, 90, 900, 900)), entry(std::nullopt, 2, false)};
    SatelliteWindowSession::Window remote = entry(std::nullopt, 3, true);
    remote.url = QUrl(QStringLiteral("http://example.com/pasta"));
    SatelliteWindowSession::Window huge = entry(c, 3, false, QRectF(0, 0, 1e300, 1e300));
    session.windows += {remote, huge, entry(a, 3, false, QRectF(1e12, 0, 800, 600))};

    auto delegate = restore(session);
    const auto controllers = delegate->windowControllers();
    ASSERT_EQ(controllers.size(), 5);
    QStringList shown;
    for (ExplorerWindowController* controller : controllers)
        shown.append(controller->currentFolder());
    EXPECT_EQ(shown, (QStringList{a, b, c, c, a}));
    WindowTabGroup* group = controllers[0]->window()->tabGroup();
    EXPECT_EQ(group->windows().size(), 3);
    EXPECT_EQ(group->selectedWindow(), controllers[1]->window());
    EXPECT_EQ(controllers[0]->window()->frame(), first.toRect());
    // The remote entry was the selected one: nothing opened for it, so the group keeps its own selection.
    WindowTabGroup* other = controllers[3]->window()->tabGroup();
    EXPECT_NE(other, group);
    EXPECT_EQ(other->windows().size(), 2);
    const QRect otherFrame = controllers[3]->window()->frame();
    EXPECT_LT(otherFrame.width(), 1 << 20);
    EXPECT_LT(otherFrame.x(), 1 << 20);
}

// A folder whose name is not UTF-8 and holds a line feed comes back whole, not as a replacement character.
TEST_F(ExplorerSessionTest, aFolderNamedInBytesThatAreNotUtf8ComesBackWhole)
{
    const QByteArray bytes = FileNameCodec::encode(bench.root.path()) + QByteArray("/n\xe3o\nutf8 \xff");
    ASSERT_EQ(::mkdir(bytes.constData(), 0700), 0);
    const QString folder = FileNameCodec::decode(bytes);
    SatelliteWindowSession session;
    {
        auto delegate = launchedWithPicker();
        delegate->openWindow(folder, nullptr, false, std::nullopt);
        session = delegate->currentSession();
    }
    ASSERT_EQ(session.windows.size(), 1);
    // Through the stored bytes, as a relaunch reads them.
    const auto encoded = session.encoded();
    ASSERT_TRUE(encoded.has_value());
    const auto decoded = json::decodeBytes<SatelliteWindowSession>(*encoded);
    ASSERT_TRUE(decoded.has_value());
    auto restored = restore(*decoded);
    ASSERT_EQ(restored->windowControllers().size(), 1);
    EXPECT_EQ(FileNameCodec::encode(restored->windowControllers()[0]->currentFolder()), bytes);
    restored.reset();
    // Not reachable through the temporary folder's own clean-up, which names files as UTF-8.
    EXPECT_EQ(::rmdir(bytes.constData()), 0);
}

// Settling one rebuilt window: the selected tab is made the group's selection only when it is not already, and a
// frame reaches every tab that differs from it.
TEST_F(ExplorerSessionTest, settleSelectsAndFramesOneGroup)
{
    auto delegate = launchedWithPicker();
    ExplorerWindowController* one =
        delegate->openWindow(bench.folder(QStringLiteral("1")), nullptr, false, std::nullopt);
    ExplorerWindowController* two =
        delegate->openWindow(bench.folder(QStringLiteral("2")), one->window(), false, std::nullopt);
    const QList<TabbedWindow*> windows{one->window(), two->window()};
    const QRect frame(5, 6, 777, 555);
    ExplorerAppDelegate::settle(windows, frame, one->window());
    EXPECT_EQ(one->window()->tabGroup()->selectedWindow(), one->window());
    EXPECT_EQ(one->window()->frame(), frame);
    EXPECT_EQ(two->window()->frame(), frame);
    // No frame and no selection change nothing.
    ExplorerAppDelegate::settle(windows, std::nullopt, nullptr);
    EXPECT_EQ(one->window()->tabGroup()->selectedWindow(), one->window());
    EXPECT_EQ(two->window()->frame(), frame);
}

}  // namespace
}  // namespace qv::explorerapp::test
