#include <QRegularExpression>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

namespace {

/// The window an event is about, when it is about one.
std::optional<quint32> windowOf(const WindowEvent& event)
{
    return std::visit(qv::overloaded{
                          [](const WindowEvent::Created& e) { return e.info.handle.id; },
                          [](const WindowEvent::Destroyed& e) { return e.handle.id; },
                          [](const WindowEvent::Minimized& e) { return e.handle.id; },
                          [](const WindowEvent::Deminimized& e) { return e.handle.id; },
                          [](const WindowEvent::Moved& e) { return e.handle.id; },
                          [](const WindowEvent::Resized& e) { return e.handle.id; },
                          [](const WindowEvent::TitleChanged& e) { return e.handle.id; },
                          [](const WindowEvent::Focused& e) { return e.handle.id; },
                          [](const auto&) { return std::optional<quint32>(); },
                      },
                      event.variant());
}

QString id(quint32 window)
{
    return QString::number(window);
}

void xdotool(const QStringList& arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

void wmctrl(const QStringList& arguments)
{
    run(QStringLiteral("wmctrl"), arguments);
}

/// Switches desktops for a test and back to the first one afterwards, whatever happens.
class DesktopGuard final {
public:
    ~DesktopGuard() { wmctrl({"-s", "0"}); }
};

}  // namespace

class X11WindowObserverTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_observer = std::make_unique<X11WindowObserver>(service());
        m_observer->start([this](const WindowEvent& event) { m_events.append(event); });
    }

    void TearDown() override
    {
        m_observer.reset();
        X11Test::TearDown();
    }

    /// The events about one window, in order.
    QList<WindowEvent> eventsOf(quint32 window) const
    {
        QList<WindowEvent> result;
        for (const WindowEvent& event : m_events) {
            if (windowOf(event) == window)
                result.append(event);
        }
        return result;
    }

    template <class Case>
    qsizetype count(quint32 window) const
    {
        qsizetype n = 0;
        for (const WindowEvent& event : eventsOf(window))
            n += event.is<Case>() ? 1 : 0;
        return n;
    }

    bool waitFor(const WindowEvent& expected)
    {
        return waitUntil([&] { return m_events.contains(expected); });
    }

    /// Every event caused before this call has arrived afterwards: the window manager and the observer handle
    /// requests in order, so a title change made now is reported after them.
    void sync(const TestClient& client)
    {
        // Followed only once the observer has met the window.
        ASSERT_TRUE(waitUntil([&] { return count<WindowEvent::Created>(client.window()) > 0; }));
        const QString marker = QStringLiteral("sync %1").arg(++m_syncs);
        xdotool({"set_window", "--name", marker, id(client.window())});
        ASSERT_TRUE(waitUntil([&] {
            for (const WindowEvent& event : m_events) {
                if (event.is<WindowEvent::TitleChanged>()
                    && std::get<WindowEvent::TitleChanged>(event.variant()).title == marker)
                    return true;
            }
            return false;
        })) << "no title change came back";
    }

    WindowHandle handleOf(const TestClient& client)
    {
        for (const WindowInfo& info : service().windows()) {
            if (info.handle.id == client.window())
                return info.handle;
        }
        return {};
    }

    std::unique_ptr<X11WindowObserver> m_observer;
    QList<WindowEvent> m_events;
    int m_syncs = 0;
};

TEST_F(X11WindowObserverTest, NewApplicationLaunchesBeforeItsFirstWindowAppears)
{
    TestClient client({"--title", "Newcomer", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowEvent launched = WindowEvent::AppLaunched{client.pid(), QStringLiteral("QvTestwin")};
    ASSERT_TRUE(waitFor(launched));
    ASSERT_TRUE(waitUntil([&] { return count<WindowEvent::Created>(client.window()) == 1; }));

    const qsizetype launchedAt = m_events.indexOf(launched);
    const QList<WindowEvent> own = eventsOf(client.window());
    const WindowInfo created = std::get<WindowEvent::Created>(own.first().variant()).info;
    EXPECT_LT(launchedAt, m_events.indexOf(own.first()));
    EXPECT_EQ(created.title, "Newcomer");
    EXPECT_EQ(created.handle, handleOf(client)) << "the same handle as the listing";
    EXPECT_EQ(created.frame, QRectF(*xwininfoFrame(client.window())));
}

TEST_F(X11WindowObserverTest, ExactlyOneMovedPerMoveAndNoneForARaise)
{
    TestClient client({"--title", "Mover", "--geometry", "300x200+300+300"});
    TestClient other({"--title", "Other", "--geometry", "300x200+350+350"});
    ASSERT_TRUE(client.waitUntilManaged());
    ASSERT_TRUE(other.waitUntilManaged());
    sync(client);
    const WindowHandle handle = handleOf(client);

    xdotool({"windowmove", id(client.window()), "500", "420"});
    ASSERT_TRUE(waitFor(WindowEvent::Moved{handle}));
    sync(client);
    EXPECT_EQ(count<WindowEvent::Moved>(client.window()), 1);

    wmctrl({"-i", "-r", id(client.window()), "-e", "0,520,400,-1,-1"});
    ASSERT_TRUE(waitUntil([&] { return count<WindowEvent::Moved>(client.window()) == 2; }));
    sync(client);
    EXPECT_EQ(count<WindowEvent::Moved>(client.window()), 2);
    EXPECT_EQ(count<WindowEvent::Resized>(client.window()), 0);

    // Restacking is no move.
    wmctrl({"-i", "-a", id(other.window())});
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == other.window(); }));
    xdotool({"windowraise", id(client.window())});
    ASSERT_TRUE(waitUntil([&] {
        const QList<quint32> stacking = xpropStacking();
        return stacking.indexOf(client.window()) > stacking.indexOf(other.window());
    }));
    sync(client);
    EXPECT_EQ(count<WindowEvent::Moved>(client.window()), 2);
    EXPECT_EQ(count<WindowEvent::Resized>(client.window()), 0);
}

TEST_F(X11WindowObserverTest, ReportsResizeMinimiseFocusAndTitle)
{
    TestClient client({"--title", "Busy", "--geometry", "300x200+300+300"});
    TestClient other({"--title", "Other", "--geometry", "300x200+700+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    ASSERT_TRUE(other.waitUntilManaged());
    sync(client);
    const WindowHandle handle = handleOf(client);
    const WindowHandle otherHandle = handleOf(other);
    // The observer reads the active window when it refreshes, so a focus that leaves and comes back between two
    // refreshes is no change: start from a focus it has seen elsewhere.
    wmctrl({"-i", "-a", id(other.window())});
    ASSERT_TRUE(waitFor(WindowEvent::Focused{otherHandle}));

    xdotool({"windowsize", id(client.window()), "420", "260"});
    ASSERT_TRUE(waitFor(WindowEvent::Resized{handle}));

    xdotool({"set_window", "--name", "Renamed", id(client.window())});
    ASSERT_TRUE(waitFor(WindowEvent::TitleChanged{handle, QStringLiteral("Renamed")}));

    // Counted: the window manager may have focused either window when it appeared.
    const qsizetype focusedBefore = m_events.count(WindowEvent::Focused{handle});
    {
        qv::test::LogCapture capture;
        xdotool({"windowminimize", id(client.window())});
        ASSERT_TRUE(waitFor(WindowEvent::Minimized{handle}));
        EXPECT_TRUE(capture.messages(QStringLiteral("app.quorvelle.windowkit"))
                        .contains(QStringLiteral("Miniaturized pid=%1 id=%2 tok=%3")
                                      .arg(client.pid())
                                      .arg(client.window())
                                      .arg(handle.axToken)));
        wmctrl({"-i", "-a", id(client.window())});
        ASSERT_TRUE(waitFor(WindowEvent::Deminimized{handle}));
    }
    ASSERT_TRUE(waitUntil([&] { return m_events.count(WindowEvent::Focused{handle}) > focusedBefore; }));

    const qsizetype otherFocusedBefore = m_events.count(WindowEvent::Focused{otherHandle});
    wmctrl({"-i", "-a", id(other.window())});
    ASSERT_TRUE(waitUntil([&] { return m_events.count(WindowEvent::Focused{otherHandle}) > otherFocusedBefore; }));
}

TEST_F(X11WindowObserverTest, ReportsTheFocusOfANewWindowThatTookTheNumberOfTheActiveOne)
{
    // X11 gives a new client the resource base of one that left, so its first window takes the old number, which
    // the window manager may have left in _NET_ACTIVE_WINDOW.
    auto first = std::make_unique<TestClient>(QStringList{"--title", "First", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(first->waitUntilManaged());
    const quint32 number = first->window();
    wmctrl({"-i", "-a", id(number)});
    ASSERT_TRUE(waitUntil([&] { return count<WindowEvent::Focused>(number) > 0; }));
    const qint32 pid = first->pid();
    first.reset();
    ASSERT_TRUE(waitFor(WindowEvent::AppTerminated{pid}));

    TestClient second({"--title", "Second", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(second.waitUntilManaged());
    const WindowHandle handle = handleOf(second);
    wmctrl({"-i", "-a", id(second.window())});
    EXPECT_TRUE(waitFor(WindowEvent::Focused{handle})) << (second.window() == number ? "same number" : "new number");
}

TEST_F(X11WindowObserverTest, ReportsWindowsDestroyedBeforeTheirApplicationTerminated)
{
    auto client = std::make_unique<TestClient>(QStringList{"--title", "Mortal", "--count", "2"});
    ASSERT_TRUE(client->waitUntilManaged(2));
    const qint32 pid = client->pid();
    const QList<quint32> windows = client->windows();
    ASSERT_TRUE(waitUntil([&] { return count<WindowEvent::Created>(windows[1]) == 1; }));
    QList<WindowHandle> handles;
    for (const WindowInfo& info : service().windows()) {
        if (windows.contains(*info.handle.id))
            handles.append(info.handle);
    }
    ASSERT_EQ(handles.size(), 2);

    client.reset();
    const WindowEvent terminated = WindowEvent::AppTerminated{pid};
    ASSERT_TRUE(waitFor(terminated));
    for (const WindowHandle& handle : std::as_const(handles)) {
        const qsizetype destroyedAt = m_events.indexOf(WindowEvent::Destroyed{handle});
        ASSERT_GE(destroyedAt, 0);
        EXPECT_LT(destroyedAt, m_events.indexOf(terminated));
        EXPECT_EQ(m_events.count(WindowEvent::Destroyed{handle}), 1);
        EXPECT_FALSE(service().element(handle)) << "the service forgot the window";
    }
}

TEST_F(X11WindowObserverTest, ReportsSpaceAndScreenChanges)
{
    TestClient client({"--title", "Watcher", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const DesktopGuard guard;

    const auto spaceChanges = [this] { return m_events.count(WindowEvent::SpaceChanged{}); };
    wmctrl({"-s", "1"});
    ASSERT_TRUE(waitUntil([&] { return spaceChanges() == 1; })) << spaceChanges();
    wmctrl({"-s", "0"});
    ASSERT_TRUE(waitUntil([&] { return spaceChanges() == 2; })) << spaceChanges();

    // A window sent to another desktop changes what the current Space holds.
    wmctrl({"-i", "-r", id(client.window()), "-t", "1"});
    ASSERT_TRUE(waitUntil([&] { return spaceChanges() == 3; })) << spaceChanges();

    // The primary output changes whatever it was before: making the primary one primary again changes nothing.
    const QString xrandr = run(QStringLiteral("xrandr"), {});
    const auto output =
        QRegularExpression(QStringLiteral("^(\\S+) connected( primary)?"), QRegularExpression::MultilineOption)
            .match(xrandr);
    ASSERT_TRUE(output.hasMatch()) << qPrintable(xrandr);
    run(QStringLiteral("xrandr"), output.captured(2).isEmpty()
                                      ? QStringList{"--output", output.captured(1), "--primary"}
                                      : QStringList{"--noprimary"});
    ASSERT_TRUE(waitFor(WindowEvent::ScreensChanged{}));
}

TEST_F(X11WindowObserverTest, NeverObservesItsOwnProcessOrDocks)
{
    TestClient dock({"--title", "Panel", "--type", "dock", "--geometry", "200x20+0+880"});
    ASSERT_TRUE(dock.waitUntilManaged());
    auto connection = X11WindowConnection::open();
    xcb_connection_t* c = connection->raw();
    const quint32 own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, connection->root(), 40, 620, 160, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, own);
    xcb_flush(c);
    TestClient marker({"--title", "Marker", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(marker.waitUntilManaged());
    ASSERT_TRUE(waitUntil([&] { return count<WindowEvent::Created>(marker.window()) == 1; }));

    EXPECT_TRUE(eventsOf(own).isEmpty());
    EXPECT_TRUE(eventsOf(dock.window()).isEmpty());
    for (const WindowEvent& event : std::as_const(m_events)) {
        if (event.is<WindowEvent::AppLaunched>()) {
            EXPECT_NE(std::get<WindowEvent::AppLaunched>(event.variant()).pid, service().ownPID());
        }
    }
}

TEST_F(X11WindowObserverTest, StopsDeliveringWhenStopped)
{
    TestClient client({"--title", "Quiet", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    sync(client);
    m_observer->stop();
    m_observer->stop();
    const qsizetype before = m_events.size();

    xdotool({"windowmove", id(client.window()), "520", "420"});
    // A second observer shows when the move has been reported.
    X11WindowObserver second(service());
    QList<WindowEvent> seen;
    second.start([&seen](const WindowEvent& event) { seen.append(event); });
    xdotool({"set_window", "--name", "After stop", id(client.window())});
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(seen.cbegin(), seen.cend(),
                           [](const WindowEvent& e) { return e.is<WindowEvent::TitleChanged>(); });
    }));
    EXPECT_EQ(m_events.size(), before);
}

}  // namespace qv::windowkit::test
