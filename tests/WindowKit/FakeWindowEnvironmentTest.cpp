#include <chrono>

#include <gtest/gtest.h>

#include "RecordingDoubles.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

using namespace std::chrono_literals;
using Desktop = FakeWindowEnvironment::StandardDesktop;

// Scenarios over the in-memory window layer, read the way the modules read it: reseedIfNeeded() first,
// then the registry's lists.
class FakeWindowEnvironmentTest : public ::testing::Test {
protected:
    test::RecordingThumbnails thumbnails;
    FakeWindowEnvironment env{&thumbnails};
    Desktop desktop = env.addStandardDesktop();

    QList<WindowHandle> order()
    {
        env.registry().reseedIfNeeded();
        QList<WindowHandle> out;
        for (const auto& w : env.registry().windowsByRecentUse())
            out.append(w.handle);
        return out;
    }

    const RegisteredWindow& entry(const WindowHandle& handle)
    {
        for (const auto& w : env.registry().windowsByRecentUse())
            if (w.handle == handle)
                return w;
        ADD_FAILURE() << "no entry";
        static const RegisteredWindow none;
        return none;
    }
};

TEST_F(FakeWindowEnvironmentTest, StandardDesktopIsSeededFrontToBack)
{
    env.start();
    EXPECT_EQ(order(), (QList<WindowHandle>{desktop.browser, desktop.editorDocument, desktop.editorNotes,
                                            desktop.terminal, desktop.mail}));
    EXPECT_TRUE(entry(desktop.terminal).isMinimized);
    EXPECT_FALSE(entry(desktop.mail).isOnCurrentSpace);
    EXPECT_EQ(env.registry().windowsOnCurrentSpaceByRecentUse().size(), 4);
    EXPECT_EQ(env.registry().appsByRecentUse(), (QStringList{Desktop::browserBundleID, Desktop::editorBundleID,
                                                             Desktop::terminalBundleID, Desktop::mailBundleID}));
    EXPECT_EQ(entry(desktop.editorNotes).handle.ownerPID, Desktop::editorPID);
}

TEST_F(FakeWindowEnvironmentTest, FocusAndActivationReorderTheRecentUseList)
{
    env.start();
    env.focus(desktop.editorNotes);
    env.activateApp(QString(Desktop::terminalBundleID));
    EXPECT_EQ(order(), (QList<WindowHandle>{desktop.terminal, desktop.editorNotes, desktop.browser,
                                            desktop.editorDocument, desktop.mail}));
    EXPECT_EQ(env.service().focusedWindow()->handle, desktop.editorNotes);
    EXPECT_TRUE(env.service().raised().isEmpty());  // the user's focus is no raise by a module
}

TEST_F(FakeWindowEnvironmentTest, UserChangesReachTheRegistry)
{
    env.start();
    env.minimizeByUser(desktop.browser);
    env.restoreByUser(desktop.terminal);
    env.retitle(desktop.editorDocument, QStringLiteral("Relatório final.txt"));
    const WindowHandle dialog = env.open({.frame = QRectF(300, 200, 400, 200),
                                          .title = QStringLiteral("Salvar"),
                                          .appName = QStringLiteral("Editor"),
                                          .bundleID = QString(Desktop::editorBundleID),
                                          .ownerPID = Desktop::editorPID});
    env.closeByUser(desktop.editorNotes);

    EXPECT_EQ(order().first(), dialog);
    EXPECT_TRUE(entry(desktop.browser).isMinimized);
    EXPECT_FALSE(entry(desktop.terminal).isMinimized);
    EXPECT_EQ(entry(desktop.editorDocument).title, QStringLiteral("Relatório final.txt"));
    EXPECT_FALSE(order().contains(desktop.editorNotes));
}

TEST_F(FakeWindowEnvironmentTest, DraggingSettlesTheFrameAfterAPause)
{
    env.start();
    for (int i = 0; i < 5; ++i) {
        env.move(desktop.browser, QPointF(10, 0));
        env.advance(16ms);
    }
    EXPECT_EQ(entry(desktop.browser).frame, QRectF(100, 80, 800, 600));
    env.advance(100ms);
    EXPECT_EQ(entry(desktop.browser).frame, QRectF(150, 80, 800, 600));

    env.resize(desktop.browser, QSizeF(640, 480));
    env.advance(100ms);
    EXPECT_EQ(entry(desktop.browser).frame, QRectF(150, 80, 640, 480));
}

TEST_F(FakeWindowEnvironmentTest, SwitchingSpacesIsSeenByTheNextReader)
{
    env.start();
    env.switchSpace({desktop.mail});
    EXPECT_EQ(env.registry().windowsOnCurrentSpaceByRecentUse().size(), 4);  // nobody read yet
    env.registry().reseedIfNeeded();
    const auto here = env.registry().windowsOnCurrentSpaceByRecentUse();
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(here.first().handle, desktop.mail);
    EXPECT_EQ(order().size(), 5);  // windows on other Spaces stay registered
}

TEST_F(FakeWindowEnvironmentTest, HiddenAndTerminatedApplications)
{
    env.start();
    env.hideApp(Desktop::editorPID);
    EXPECT_TRUE(entry(desktop.editorDocument).isHiddenApp);
    EXPECT_TRUE(entry(desktop.editorNotes).isHiddenApp);
    EXPECT_FALSE(entry(desktop.browser).isHiddenApp);

    env.terminateApp(Desktop::browserPID);
    EXPECT_FALSE(order().contains(desktop.browser));
    EXPECT_TRUE(env.service().vanished().contains(desktop.browser));

    env.unhideApp(Desktop::editorPID);
    EXPECT_FALSE(entry(desktop.editorNotes).isHiddenApp);
}

TEST_F(FakeWindowEnvironmentTest, WindowsClosedBehindTheRegistrysBackAreDroppedByTheNextReader)
{
    env.start();
    env.service().vanishWindow(desktop.editorDocument);  // no event
    EXPECT_FALSE(order().contains(desktop.editorDocument));
}

TEST_F(FakeWindowEnvironmentTest, ModuleActionsAreRecordedByTheService)
{
    env.start();
    FakeWindowService& windows = env.service();
    windows.fill(desktop.editorNotes);
    windows.maximize(desktop.terminal);
    EXPECT_EQ(windows.frame(desktop.editorNotes), windows.usableArea());
    EXPECT_EQ(windows.raised(), (QList<WindowHandle>{desktop.editorNotes, desktop.terminal}));
    EXPECT_TRUE(windows.isFullScreen(desktop.terminal));
}

TEST_F(FakeWindowEnvironmentTest, ThumbnailRefreshesFollowBurstsOfChanges)
{
    env.start();
    env.advance(300ms);
    EXPECT_EQ(thumbnails.refreshCount, 1);
    env.minimizeByUser(desktop.browser);
    env.advance(100ms);
    env.closeByUser(desktop.editorNotes);
    env.advance(300ms);
    EXPECT_EQ(thumbnails.refreshCount, 2);
}

TEST(FakeWindowEnvironmentLifetimeTest, StopsCleanlyWithAndWithoutAStart)
{
    {
        FakeWindowEnvironment idle;
        EXPECT_EQ(idle.activationObserverCount(), 0);
    }
    FakeWindowEnvironment running;
    running.addStandardDesktop();
    running.start();
    EXPECT_EQ(running.activationObserverCount(), 1);
    EXPECT_EQ(running.hub().subscriberCount(), 1);
    running.feeder().stop();
    EXPECT_EQ(running.activationObserverCount(), 0);
    EXPECT_FALSE(running.observer().hasHandler());
}

}  // namespace
}  // namespace qv::windowkit
