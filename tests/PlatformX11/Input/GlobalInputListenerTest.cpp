#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/SessionDisplay.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "PlatformX11/XcbConnection.h"
#include "QvTestPaths.h"
#include "WindowKitX11/SlowServerProxy.h"
#include "WindowKitX11/X11TestSupport.h"

using namespace qv::platform;
using qv::windowkit::PixelScale;
using qv::windowkit::test::kWaitMs;
using qv::windowkit::test::TestClient;
using qv::windowkit::test::waitUntil;
using qv::windowkit::test::xwininfoFrame;
using Kind = GlobalPointerEvent::Kind;

namespace {

constexpr quint16 kButton1Mask = 0x100;

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

/// Where the pointer is, as `xdotool getmouselocation` reads it.
QPoint pointerLocation()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    process.waitForFinished(kWaitMs);
    QPoint at(-1, -1);
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("X="))
            at.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            at.setY(line.mid(2).toInt());
    }
    return at;
}

/// `xdotool mousemove` warps the pointer, which is no input and raises no raw event; a relative move is input, and
/// may be accelerated, so the tests read where it ended.
bool warp(const QPoint& to)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
}

bool moveBy(int dx, int dy)
{
    return xdotool(
        {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(dx), QString::number(dy)});
}

bool xmodmap(const QString& expression)
{
    QProcess process;
    process.start(QStringLiteral("xmodmap"), {QStringLiteral("-e"), expression});
    return process.waitForFinished(kWaitMs) && process.exitCode() == 0;
}

/// What a listener delivered, in order.
class Recorder final {
public:
    explicit Recorder(GlobalInputListener& listener)
    {
        auto pointer = listener.observePointer([this](const GlobalPointerEvent& e) { m_events.append(e); });
        if (pointer)
            m_pointer = std::move(*pointer);
    }
    bool isObserving() const { return m_pointer.isActive(); }
    const QList<GlobalPointerEvent>& events() const { return m_events; }
    /// Waits until an event of `kind` with `button` arrives after the first `from` events; its index, or -1.
    qsizetype waitFor(Kind kind, int button, const QPointF& at, qsizetype from = 0)
    {
        qsizetype found = -1;
        waitUntil([&] {
            for (qsizetype i = from; i < m_events.size(); ++i) {
                const GlobalPointerEvent& e = m_events[i];
                if (e.kind == kind && e.button == button && e.position == at) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

private:
    qv::Subscription m_pointer;
    QList<GlobalPointerEvent> m_events;
};

/// A second process: a qvctl command whose lines are read as they come.
class Qvctl final {
public:
    explicit Qvctl(const QStringList& arguments) { m_process.start(QVCTL_PATH, arguments); }
    ~Qvctl()
    {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    bool waitForError(const QByteArray& text) { return waitFor(QProcess::StandardError, m_err, text); }
    bool waitForOutput(const QByteArray& text) { return waitFor(QProcess::StandardOutput, m_out, text); }
    QByteArray output() const { return m_out; }

private:
    bool waitFor(QProcess::ProcessChannel channel, QByteArray& seen, const QByteArray& text)
    {
        return waitUntil([&] {
            seen += channel == QProcess::StandardError ? m_process.readAllStandardError()
                                                       : m_process.readAllStandardOutput();
            return seen.contains(text);
        });
    }

    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

/// The pointer grab state of the display, asked by trying to grab it on a connection of the test's own.
bool pointerIsGrabbedElsewhere(XcbConnection& connection)
{
    const auto cookie = xcb_grab_pointer(connection.raw(), 0, connection.root(), 0, XCB_GRAB_MODE_ASYNC,
                                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    const auto reply = connection.reply<xcb_grab_pointer_reply_t>(cookie, XcbConnection::Deadline::fromNow());
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(connection.raw(), XCB_CURRENT_TIME);
        (void)connection.sync(XcbConnection::Deadline::fromNow());
        return false;
    }
    return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

class GlobalInputListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        ASSERT_TRUE(warp(QPoint(5, 895)));
    }
};

TEST_F(GlobalInputListenerTest, DragReachesTheListenerInOrderWithLogicalPositions)
{
    GlobalInputListener listener(PixelScale(2.0));
    ASSERT_TRUE(listener.isAvailable());
    Recorder recorder(listener);
    ASSERT_TRUE(recorder.isObserving());

    ASSERT_TRUE(warp(QPoint(300, 200)));
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    const qsizetype press = recorder.waitFor(Kind::press, 1, QPointF(150, 100));
    ASSERT_GE(press, 0);
    ASSERT_TRUE(moveBy(101, 73));
    const QPointF end = QPointF(pointerLocation()) / 2;
    ASSERT_NE(end, QPointF(150, 100));
    const qsizetype moved = recorder.waitFor(Kind::motion, 0, end, press);
    ASSERT_GT(moved, press);
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    const qsizetype release = recorder.waitFor(Kind::release, 1, end, moved);
    ASSERT_GT(release, moved);

    // The mask is the pointer's state read after each event: held during the drag, free after the release.
    EXPECT_TRUE(recorder.events()[press].mask & kButton1Mask);
    EXPECT_TRUE(recorder.events()[moved].mask & kButton1Mask);
    EXPECT_FALSE(recorder.events()[release].mask & kButton1Mask);
    for (qsizetype i = press + 1; i < release; ++i)
        EXPECT_EQ(recorder.events()[i].kind, Kind::motion) << "event " << i;
}

TEST_F(GlobalInputListenerTest, OtherButtonsAreReportedAsThemselves)
{
    GlobalInputListener listener(PixelScale(1.0));
    Recorder recorder(listener);
    ASSERT_TRUE(warp(QPoint(640, 480)));
    for (const int button : {3, 2, 8}) {
        SCOPED_TRACE(button);
        const qsizetype before = recorder.events().size();
        ASSERT_TRUE(xdotool({QStringLiteral("click"), QString::number(button)}));
        const qsizetype press = recorder.waitFor(Kind::press, button, QPointF(640, 480), before);
        ASSERT_GE(press, 0);
        EXPECT_GT(recorder.waitFor(Kind::release, button, QPointF(640, 480), press), press);
    }
}

TEST_F(GlobalInputListenerTest, LeftFollowsALeftHandedPointerMapping)
{
    GlobalInputListener listener(PixelScale(1.0));
    Recorder recorder(listener);
    ASSERT_TRUE(xmodmap(QStringLiteral("pointer = 3 2 1")));
    const auto restore = qScopeGuard([] { xmodmap(QStringLiteral("pointer = default")); });
    ASSERT_TRUE(warp(QPoint(700, 500)));

    // The physical first button is now the logical right one, and the third the left one.
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_GE(recorder.waitFor(Kind::release, 3, QPointF(700, 500)), 0);
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("3")}));
    ASSERT_GE(recorder.waitFor(Kind::release, 1, QPointF(700, 500)), 0);
}

TEST_F(GlobalInputListenerTest, SeesATitleBarDragWhileTheWindowManagerHoldsItsGrab)
{
    TestClient client({QStringLiteral("--title"), QStringLiteral("drag me"), QStringLiteral("--geometry"),
                       QStringLiteral("300x200+300+250")});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto frame = xwininfoFrame(client.window());
    ASSERT_TRUE(frame);
    auto grabs = XcbConnection::open();
    ASSERT_TRUE(grabs);

    GlobalInputListener listener(PixelScale(1.0));
    Recorder recorder(listener);
    // On the title bar: the frame's top edge holds a border of a pixel or two, then the title.
    const QPoint grip(frame->x() + frame->width() / 2, frame->y() + 8);

    ASSERT_TRUE(warp(grip));
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    const qsizetype press = recorder.waitFor(Kind::press, 1, grip);
    ASSERT_GE(press, 0);
    ASSERT_TRUE(moveBy(60, 35));
    const QPoint moved = pointerLocation();
    const qsizetype motion = recorder.waitFor(Kind::motion, 0, moved, press);
    ASSERT_GT(motion, press);
    EXPECT_TRUE(pointerIsGrabbedElsewhere(**grabs)) << "the window manager should be moving the window";
    ASSERT_TRUE(moveBy(20, 10));
    const QPoint dropped = pointerLocation();
    ASSERT_NE(dropped, moved);
    ASSERT_GT(recorder.waitFor(Kind::motion, 0, dropped, motion), motion);
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_GT(recorder.waitFor(Kind::release, 1, dropped, motion), motion);

    const QPoint expected = frame->topLeft() + (dropped - grip);
    EXPECT_TRUE(waitUntil([&] { return xwininfoFrame(client.window())->topLeft() == expected; }))
        << "the window did not follow the drag";
}

TEST_F(GlobalInputListenerTest, SelectsRawKeysOnlyWhileEscapeIsObserved)
{
    GlobalInputListener listener(PixelScale(1.0));
    Recorder recorder(listener);
    EXPECT_FALSE(listener.selectsRawKeys());
    int escapes = 0;
    {
        auto escape = listener.observeEscape([&escapes] { ++escapes; });
        ASSERT_TRUE(escape);
        ASSERT_TRUE(waitUntil([&] { return listener.selectsRawKeys(); }));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return escapes == 1; }));
        // Other keys tell nothing: only Escape is ever reported.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("F12"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return escapes == 2; }));
    }
    ASSERT_TRUE(waitUntil([&] { return !listener.selectsRawKeys(); }));

    // A click after the key is a sentinel: events keep their order, so an Escape would have come before it.
    ASSERT_TRUE(warp(QPoint(40, 860)));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("2")}));
    ASSERT_GE(recorder.waitFor(Kind::release, 2, QPointF(40, 860)), 0);
    EXPECT_EQ(escapes, 2);
}

TEST_F(GlobalInputListenerTest, EscapeAndClicksAreSeenAndStillReachTheWindowInFront)
{
    TestClient client({QStringLiteral("--title"), QStringLiteral("escape"), QStringLiteral("--log-events")});
    ASSERT_TRUE(client.waitUntilManaged());
    const QString id = QStringLiteral("0x%1").arg(client.window(), 0, 16);
    ASSERT_TRUE(client.waitForLine(QStringLiteral("focus-in ") + id));
    Qvctl watch({QStringLiteral("input"), QStringLiteral("watch"), QStringLiteral("--escape")});
    ASSERT_TRUE(watch.waitForError("watching"));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(watch.waitForOutput("escape\n"));
    EXPECT_TRUE(client.waitForLine(QStringLiteral("key %1 Escape").arg(id)));

    const auto frame = xwininfoFrame(client.window());
    ASSERT_TRUE(frame);
    const QPoint inside = frame->center();
    ASSERT_TRUE(warp(inside));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(watch.waitForOutput(QStringLiteral("release left %1 %2\n").arg(inside.x()).arg(inside.y()).toUtf8()));
    EXPECT_TRUE(client.waitForLine(QStringLiteral("button %1 1").arg(id)));
}

TEST_F(GlobalInputListenerTest, EscapeIsSeenWhileAnotherClientGrabsIt)
{
    Qvctl holder({QStringLiteral("hotkey"), QStringLiteral("listen"), QStringLiteral("other/escape"),
                  QStringLiteral(R"({"key":53,"modifiers":0})")});
    ASSERT_TRUE(holder.waitForError("listening"));
    GlobalInputListener listener(PixelScale(1.0));
    int escapes = 0;
    auto escape = listener.observeEscape([&escapes] { ++escapes; });
    ASSERT_TRUE(escape);
    ASSERT_TRUE(waitUntil([&] { return listener.selectsRawKeys(); }));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([&] { return escapes == 1; }));
    EXPECT_TRUE(holder.waitForOutput("fired other/escape"));
}

TEST_F(GlobalInputListenerTest, WithoutXInputEveryInstallerAnswersNothing)
{
    qv::windowkit::test::SlowServerProxy proxy("XInputExtension");
    ASSERT_FALSE(proxy.displayName().isEmpty());
    qv::test::LogCapture capture;
    GlobalInputListener listener(PixelScale(1.0), proxy.displayName());

    EXPECT_FALSE(listener.isAvailable());
    EXPECT_FALSE(listener.observePointer([](const GlobalPointerEvent&) {}));
    EXPECT_FALSE(listener.observePointerMoved([](const QPointF&) {}));
    EXPECT_FALSE(listener.observeEscape([] {}));
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.platform")),
              QStringList{QStringLiteral("escuta global indisponível: XInput ausente")});
}

}  // namespace
