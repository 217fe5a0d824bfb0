#include <gtest/gtest.h>

#include "WindowKit/FakeWindowService.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

class FakeWindowServiceTest : public ::testing::Test {
protected:
    FakeWindowService service;

    WindowHandle add(const QString& title, const QRectF& frame = QRectF(0, 0, 400, 300))
    {
        return service.addWindow({.frame = frame, .title = title, .appName = QStringLiteral("App")});
    }

    QStringList listedTitles()
    {
        QStringList out;
        for (const auto& w : service.windows())
            out.append(w.title);
        return out;
    }
};

TEST_F(FakeWindowServiceTest, HandlesCarryTheTokenAsNumberAndElement)
{
    EXPECT_EQ(add(QStringLiteral("a")), WindowHandle(0, 0, 0));
    EXPECT_EQ(add(QStringLiteral("b")), WindowHandle(1, 0, 1));
    EXPECT_EQ(service.addWindow({.ownerPID = 42}), WindowHandle(2, 42, 2));
}

TEST_F(FakeWindowServiceTest, ListsFrontmostFirstAndRaiseReorders)
{
    const WindowHandle first = add(QStringLiteral("1"));
    add(QStringLiteral("2"));
    add(QStringLiteral("3"));
    EXPECT_EQ(listedTitles(), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    service.raise(first);
    EXPECT_EQ(listedTitles(), (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_EQ(service.raised(), QList<WindowHandle>{first});
    EXPECT_EQ(service.windowsCallCount(), 2);
}

TEST_F(FakeWindowServiceTest, HitTestsSkipMinimisedWindowsButFrameHitsDoNot)
{
    const WindowHandle back = add(QStringLiteral("back"), QRectF(0, 0, 400, 300));
    const WindowHandle front = add(QStringLiteral("front"), QRectF(100, 100, 400, 300));
    const QPointF overlap(150, 150);
    EXPECT_EQ(service.windowAt(overlap)->handle, front);
    service.minimize(front);
    const auto hit = service.windowAt(overlap);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->handle, back);
    EXPECT_FALSE(hit->isMinimized);
    EXPECT_EQ(service.windowFrameAt(overlap), (WindowService::FrameHit{front, QRectF(100, 100, 400, 300)}));
    EXPECT_FALSE(service.windowAt(QPointF(400, 300)));  // maximum edges are outside
    EXPECT_EQ(service.windowAtCallCount(), 3);
}

TEST_F(FakeWindowServiceTest, SetFrameHonoursResizabilityAndMinimumSize)
{
    const WindowHandle resizable =
        service.addWindow({.frame = QRectF(0, 0, 500, 500), .isResizable = true, .minSize = QSizeF(300, 200)});
    const WindowHandle fixed = service.addWindow({.frame = QRectF(0, 0, 500, 500), .isResizable = false});
    EXPECT_EQ(service.setFrame(QRectF(10, 20, 100, 400), resizable), QRectF(10, 20, 300, 400));
    EXPECT_EQ(service.setFrame(QRectF(10, 20, 100, 400), fixed), QRectF(10, 20, 500, 500));
    EXPECT_EQ(service.setFrame(QRectF(1, 2, 3, 4), WindowHandle(99, 0, 99)), std::nullopt) << "nothing applied";
    EXPECT_EQ(service.frame(resizable), QRectF(10, 20, 300, 400));
}

// A layer with no window manager to wait for moves a requested frame at once and answers before the call returns,
// with what `setFrame` would have answered.
TEST_F(FakeWindowServiceTest, ARequestedMoveIsMadeAndAnsweredBeforeTheCallReturns)
{
    const WindowHandle window =
        service.addWindow({.frame = QRectF(0, 0, 500, 500), .isResizable = true, .minSize = QSizeF(300, 200)});
    struct Case {
        const char* name;
        WindowHandle window;
        std::optional<QRectF> taken;
    };
    const Case cases[] = {
        {"the frame taken, which may differ from the request", window, QRectF(10, 20, 300, 400)},
        {"a window that is gone takes nothing", WindowHandle(99, 0, 99), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::optional<QRectF>> answers;
        WindowService& layer = service;
        layer.requestFrame(QRectF(10, 20, 100, 400), c.window,
                           [&answers](const std::optional<QRectF>& taken) { answers.append(taken); });
        EXPECT_EQ(answers, QList<std::optional<QRectF>>{c.taken});
    }
    EXPECT_EQ(service.frame(window), QRectF(10, 20, 300, 400));
}

TEST_F(FakeWindowServiceTest, MaximizeRestoresRaisesAndEntersFullScreenOnce)
{
    const WindowHandle w = add(QStringLiteral("w"));
    add(QStringLiteral("other"));
    service.minimize(w);
    service.maximize(w);
    EXPECT_EQ(service.maximized(), QList<WindowHandle>{w});
    EXPECT_EQ(service.raised(), QList<WindowHandle>{w});
    EXPECT_EQ(service.enteredFullScreen(), QList<WindowHandle>{w});
    EXPECT_TRUE(service.isFullScreen(w));
    EXPECT_FALSE(service.info(w)->isMinimized);
    EXPECT_EQ(listedTitles().first(), QStringLiteral("w"));

    service.maximize(w);
    EXPECT_EQ(service.maximized(), (QList<WindowHandle>{w, w}));
    EXPECT_EQ(service.raised().size(), 1);
    EXPECT_EQ(service.enteredFullScreen().size(), 1);
}

TEST_F(FakeWindowServiceTest, CloseLeavesFullScreenAndRemovesWithoutVanishing)
{
    const WindowHandle w = add(QStringLiteral("w"));
    service.setFullScreen(true, w);
    service.close(w);
    EXPECT_EQ(service.closed(), QList<WindowHandle>{w});
    EXPECT_EQ(service.exitedFullScreen(), QList<WindowHandle>{w});
    EXPECT_TRUE(service.windows().isEmpty());
    EXPECT_TRUE(service.vanished().isEmpty());
}

TEST_F(FakeWindowServiceTest, FullScreenOfHandlesWithoutWindows)
{
    const WindowHandle ghost(50, 1, 50);
    service.setFullScreen(true, ghost);
    EXPECT_TRUE(service.isFullScreen(ghost));
    service.minimize(ghost);
    EXPECT_EQ(service.minimized(), QList<WindowHandle>{ghost});
    EXPECT_EQ(service.exitedFullScreen(), QList<WindowHandle>{ghost});
    EXPECT_FALSE(service.isFullScreen(ghost));
    EXPECT_EQ(service.isFullScreenCallCount(), 2);
}

TEST_F(FakeWindowServiceTest, FillTakesTheUsableAreaWithoutRecordingAnExit)
{
    const WindowHandle w = add(QStringLiteral("w"));
    service.setFullScreen(true, w);
    service.setMinimized(true, w);
    service.fill(w);
    EXPECT_EQ(service.filled(), QList<WindowHandle>{w});
    EXPECT_EQ(service.raised(), QList<WindowHandle>{w});
    EXPECT_TRUE(service.exitedFullScreen().isEmpty());
    EXPECT_EQ(service.frame(w), QRectF(0, 25, 1000, 775));
    EXPECT_FALSE(service.isFullScreen(w));
    EXPECT_EQ(service.usableFrame(WindowHandle(9, 9)), QRectF(0, 25, 1000, 775));
    EXPECT_EQ(service.usableFrameCallCount(), 1);
}

TEST_F(FakeWindowServiceTest, ClosedWindowsAreTheVanishedOnes)
{
    const WindowHandle a = add(QStringLiteral("a"));
    const WindowHandle b = add(QStringLiteral("b"));
    service.vanishWindow(a);
    EXPECT_EQ(service.closedWindows({a, b}, {}), QSet<WindowHandle>{a});
    EXPECT_EQ(listedTitles(), QStringList{QStringLiteral("b")});
}

TEST_F(FakeWindowServiceTest, ScriptingAndQueriesOfSingleWindows)
{
    const WindowHandle w = add(QStringLiteral("w"), QRectF(10, 10, 100, 100));
    service.moveWindow(w, QPointF(5, -5));
    EXPECT_EQ(service.frame(w), QRectF(15, 5, 100, 100));
    EXPECT_FALSE(service.zoomButtonFrame(w));
    service.setZoomButtonFrame(QRectF(90, 5, 10, 10), w);
    EXPECT_EQ(service.zoomButtonFrame(w), QRectF(90, 5, 10, 10));
    service.setOnCurrentSpace(false, w);
    EXPECT_FALSE(service.windows().first().isOnCurrentSpace);
    EXPECT_EQ(service.focusedWindow()->handle, w);

    const WindowHandle none(99, 0, 99);
    EXPECT_FALSE(service.frame(none));
    service.framesWithoutRecord().insert(none, QRectF(1, 1, 1, 1));
    EXPECT_EQ(service.frame(none), QRectF(1, 1, 1, 1));
    EXPECT_EQ(service.frameCallCount(), 3);

    service.terminate(7, true);
    EXPECT_EQ(service.terminated(), (QList<FakeWindowService::Termination>{{7, true}}));
    EXPECT_TRUE(service.isTrusted());
    service.setTrusted(false);
    EXPECT_FALSE(service.isTrusted());
}

}  // namespace
}  // namespace qv::windowkit
