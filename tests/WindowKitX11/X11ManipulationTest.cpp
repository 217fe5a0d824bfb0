#include <array>
#include <chrono>
#include <limits>

#include <gtest/gtest.h>

#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

class X11ManipulationTest : public X11Test {
protected:
    WindowHandle handleOf(const TestClient& client)
    {
        const auto info = find(service().windows(), client.window());
        return info ? info->handle : WindowHandle();
    }
};

TEST_F(X11ManipulationTest, SetFrameReturnsTheFrameTheWindowTook)
{
    TestClient plain({"--title", "Plain", "--geometry", "300x200+300+300"});
    TestClient bounded({"--title", "Bounded", "--min-size", "250x180", "--geometry", "300x200+700+300"});
    ASSERT_TRUE(plain.waitUntilManaged());
    ASSERT_TRUE(bounded.waitUntilManaged());

    struct Case {
        const char* name;
        TestClient* client;
        QRectF request;
        QRectF expected;
    };
    // Openbox's frames here are 1 pixel wide at the sides and below a 20-pixel title, 4 pixels at the bottom: the
    // extents come from the window manager, so the expectations come from xwininfo.
    const std::array<Case, 3> cases{{
        {"move and resize", &plain, QRectF(120, 140, 420, 260), QRectF(120, 140, 420, 260)},
        {"move only", &plain, QRectF(150, 160, 420, 260), QRectF(150, 160, 420, 260)},
        {"below the minimum size", &bounded, QRectF(600, 200, 100, 100), QRectF()},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowHandle handle = handleOf(*c.client);
        ASSERT_TRUE(handle.hasAXElement());
        const auto taken = service().setFrame(c.request, handle);
        ASSERT_TRUE(taken);
        const QRectF applied = *taken;
        const auto xwininfo = xwininfoFrame(c.client->window());
        ASSERT_TRUE(xwininfo);
        EXPECT_EQ(applied, QRectF(*xwininfo)) << "the frame read back is the window's";
        EXPECT_EQ(service().frame(handle), applied);
        if (!c.expected.isNull()) {
            EXPECT_EQ(applied, c.expected);
        } else {
            EXPECT_EQ(applied.topLeft(), c.request.topLeft());
            EXPECT_GT(applied.width(), c.request.width()) << "clamped to the minimum size";
            EXPECT_GT(applied.height(), c.request.height());
        }
    }
}

// A terminal's window takes whole cells: the frame the window manager grants is taken as applied at once. A wait
// for the frame asked for would last the whole bound, set here far beyond what the check allows.
TEST_F(X11ManipulationTest, AWindowWithResizeIncrementsIsTakenAtTheFrameItIsGranted)
{
    TestClient cells({"--title", "Cells", "--resize-inc", "7x13", "--base-size", "4x6", "--min-size", "25x30",
                      "--geometry", "305x201+300+300"});
    ASSERT_TRUE(cells.waitUntilManaged());
    const WindowHandle handle = handleOf(cells);
    ASSERT_TRUE(handle.hasAXElement());
    const auto before = service().frame(handle);
    ASSERT_TRUE(before);
    // The decorations, read from the frame the window has now.
    const auto xwininfoBefore = xwininfoFrame(cells.window());
    ASSERT_TRUE(xwininfoBefore);
    service().setConfigureWait(std::chrono::seconds(60));
    for (const QRectF request : {QRectF(120, 140, 421, 263), QRectF(500, 200, 330, 305)}) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1x%2").arg(request.width()).arg(request.height())));
        const auto started = std::chrono::steady_clock::now();
        const auto taken = service().setFrame(request, handle);
        const auto waited = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(taken);
        EXPECT_LT(waited, std::chrono::seconds(20)) << "waited for a frame the window manager never grants";
        EXPECT_EQ(QRectF(*xwininfoFrame(cells.window())), *taken) << "the frame read back is the window's";
        EXPECT_EQ(taken->topLeft(), request.topLeft());
        EXPECT_LE(taken->width(), request.width());
        EXPECT_GT(taken->width(), request.width() - 7);
        EXPECT_LE(taken->height(), request.height());
        EXPECT_GT(taken->height(), request.height() - 13);
    }
    service().setConfigureWait(X11WindowService::defaultConfigureWait);
}

TEST_F(X11ManipulationTest, SetFrameHandsTheEventsItReadOnFromTheMainLoop)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);
    QList<WindowEvent> events;
    bool inCall = false;
    qsizetype duringCall = 0;
    X11WindowObserver observer(service());
    observer.start([&](const WindowEvent& event) {
        events.append(event);
        duringCall += inCall ? 1 : 0;
    });

    // A caller that holds its own events back meanwhile (a group manager's suppression) must not miss them.
    inCall = true;
    const auto taken = service().setFrame(QRectF(120, 140, 420, 260), handle);
    inCall = false;
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, QRectF(120, 140, 420, 260));
    EXPECT_EQ(duringCall, 0);
    EXPECT_TRUE(waitUntil(
        [&] { return events.contains(WindowEvent::Moved{handle}) && events.contains(WindowEvent::Resized{handle}); }));
}

TEST_F(X11ManipulationTest, RefusesFramesThatAreNotNumbersAndClampsHugeOnes)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);
    const auto before = service().frame(handle);
    ASSERT_TRUE(before);

    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    for (const QRectF& refused : {QRectF(nan, 10, 100, 100), QRectF(10, 10, inf, 100), QRectF(10, 10, 100, -inf)}) {
        EXPECT_EQ(service().setFrame(refused, handle), before) << "never sent: the window keeps its frame";
        EXPECT_EQ(xwininfoFrame(client.window()), before->toRect());
    }

    // Sent within X11's limits. A window manager may take longer than the bound to build a window that large, so
    // what comes back may be a frame on the way; a read-back the loaded server answered late is asked for again, by
    // the same move again.
    std::optional<QRectF> taken;
    EXPECT_TRUE(waitUntil(
        [&] { return (taken = service().setFrame(QRectF(1e300, -1e300, 1e300, 1e12), handle)).has_value(); }));
    ASSERT_TRUE(taken);
    const QRectF applied = *taken;
    EXPECT_TRUE(std::isfinite(applied.x()) && std::isfinite(applied.y()) && std::isfinite(applied.width())
                && std::isfinite(applied.height()));
    std::optional<QRectF> settled;
    EXPECT_TRUE(waitUntil([&] {
        const auto shown = xwininfoFrame(client.window());
        settled = service().frame(handle);
        return shown && settled && QRectF(*shown) == *settled;
    }));
    ASSERT_TRUE(settled);
    EXPECT_LE(settled->width(), 32767);
    // Back into view for whoever looks. The window manager, busy with the huge frame, may take longer than the
    // quarter second a caller waits; this move waits for its confirmation, up to the tests' bound.
    // A read-back the loaded server answered late is asked for again: the same move again changes nothing.
    service().setConfigureWait(std::chrono::milliseconds(kWaitMs));
    std::optional<QRectF> back;
    EXPECT_TRUE(waitUntil([&] { return (back = service().setFrame(QRectF(300, 300, 302, 225), handle)).has_value(); }));
    EXPECT_EQ(back, QRectF(300, 300, 302, 225));
    service().setConfigureWait(X11WindowService::defaultConfigureWait);
}

TEST_F(X11ManipulationTest, HandleWithoutElementIsNotActedOn)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle listOnly(client.window(), client.pid());
    const QRectF request(10, 30, 100, 100);
    EXPECT_FALSE(service().frame(listOnly));
    EXPECT_EQ(service().setFrame(request, listOnly), std::nullopt) << "nothing applied, nothing to record";
    EXPECT_FALSE(service().isFullScreen(listOnly));
    EXPECT_FALSE(service().usableFrame(listOnly));
    EXPECT_NE(xwininfoFrame(client.window())->topLeft(), QPoint(10, 30));
}

TEST_F(X11ManipulationTest, SetFrameOfAWindowThatIsGoneTakesNoFrame)
{
    auto client = std::make_unique<TestClient>(QStringList{"--title", "Going", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client->waitUntilManaged());
    const WindowHandle handle = handleOf(*client);
    ASSERT_TRUE(handle.hasAXElement());
    client.reset();
    EXPECT_EQ(service().setFrame(QRectF(10, 30, 100, 100), handle), std::nullopt);
}

TEST_F(X11ManipulationTest, UsableFrameIsTheMonitorWithinTheWorkArea)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    EXPECT_EQ(service().usableFrame(handleOf(client)), QRectF(0, 25, 1440, 875));
}

TEST_F(X11ManipulationTest, RaiseActivatesAndDeminimizeRestoresWithoutActivating)
{
    TestClient first({"--title", "First", "--geometry", "200x150+300+300"});
    TestClient second({"--title", "Second", "--geometry", "200x150+560+300"});
    ASSERT_TRUE(first.waitUntilManaged());
    ASSERT_TRUE(second.waitUntilManaged());
    const WindowHandle firstHandle = handleOf(first);
    const WindowHandle secondHandle = handleOf(second);

    service().raise(firstHandle);
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == first.window(); }));
    service().raise(secondHandle);
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == second.window(); }));
    // Without an element the application still comes forward.
    service().raise(WindowHandle(std::nullopt, first.pid()));
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == first.window(); }));

    run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(second.window())});
    ASSERT_TRUE(waitUntil([&] { return find(service().windows(), second.window())->isMinimized; }));
    service().raise(firstHandle);
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == first.window(); }));
    service().deminimize(secondHandle);
    ASSERT_TRUE(waitUntil([&] { return !find(service().windows(), second.window())->isMinimized; }));
    EXPECT_EQ(xdotoolActiveWindow(), first.window()) << "deminimising neither raises nor focuses";
}

TEST_F(X11ManipulationTest, ReportsClosedWindows)
{
    auto going = std::make_unique<TestClient>(QStringList{"--title", "Going", "--geometry", "200x150+300+300"});
    TestClient staying({"--title", "Staying", "--geometry", "200x150+560+300"});
    ASSERT_TRUE(going->waitUntilManaged());
    ASSERT_TRUE(staying.waitUntilManaged());
    const WindowHandle goingHandle = handleOf(*going);
    const WindowHandle stayingHandle = handleOf(staying);
    const QList<WindowHandle> both{goingHandle, stayingHandle};
    EXPECT_TRUE(service().closedWindows(both, {goingHandle, stayingHandle}).isEmpty());

    going.reset();
    ASSERT_TRUE(waitUntil([&] { return !service().closedWindows(both, {}).isEmpty(); }));
    EXPECT_EQ(service().closedWindows(both, {}), QSet<WindowHandle>{goingHandle});

    // Window numbers are reused: the same number under another owner is another window.
    const WindowHandle otherOwner(*stayingHandle.id, stayingHandle.ownerPID + 1, stayingHandle.axToken);
    EXPECT_EQ(service().closedWindows({otherOwner}, {}), QSet<WindowHandle>{otherOwner});
    // No number, nothing to say.
    EXPECT_TRUE(service().closedWindows({WindowHandle(std::nullopt, staying.pid(), 3)}, {}).isEmpty());
    EXPECT_TRUE(service().closedWindows({}, {}).isEmpty());

    // An off-screen window that is still managed is not closed, expected on screen or not.
    run(QStringLiteral("wmctrl"), {"-i", "-r", QString::number(staying.window()), "-t", "1"});
    ASSERT_TRUE(waitUntil([&] { return !find(service().windows(), staying.window())->isOnCurrentSpace; }));
    EXPECT_TRUE(service().closedWindows({stayingHandle}, {stayingHandle}).isEmpty());
}

}  // namespace qv::windowkit::test
