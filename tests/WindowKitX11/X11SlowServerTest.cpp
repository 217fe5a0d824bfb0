// The window layer against a server that answers late, through a proxy that holds its replies back.

#include <array>

#include <QFuture>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <xcb/res.h>
#include <xcb/shm.h>

#include <gtest/gtest.h>

#include "PlatformX11/PixelScale.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QvTestPaths.h"
#include "SlowServerProxy.h"
#include "WindowKit/ManualDelayScheduler.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowCapturer.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

namespace {

using Request = SlowServerProxy::Request;

/// The first request of a window's batch in a listing or a closed-window check.
SlowServerProxy::Rule attributesOf(quint32 window)
{
    return [window](const Request& r) {
        return r.opcode == SlowServerProxy::kGetWindowAttributes && r.firstWord == window;
    };
}

/// The window list, the first thing a listing reads of the root window.
SlowServerProxy::Rule rootProperty(quint32 root)
{
    return [root](const Request& r) { return r.opcode == SlowServerProxy::kGetProperty && r.firstWord == root; };
}

constexpr quint8 kInternAtom = 16;
constexpr quint8 kQueryExtensionRequest = 98;

/// Whether `events` hold a title change of `window` to `title`.
bool hasTitleChange(const QList<WindowEvent>& events, quint32 window, const QString& title)
{
    return std::any_of(events.cbegin(), events.cend(), [&](const WindowEvent& e) {
        const auto* changed = std::get_if<WindowEvent::TitleChanged>(&e.variant());
        return changed && changed->handle.id == window && changed->title == title;
    });
}

/// The events about `window`, by name.
QStringList eventsAbout(const QList<WindowEvent>& events, quint32 window)
{
    QStringList names;
    for (const WindowEvent& e : events) {
        const std::optional<quint32> id = std::visit(
            [](const auto& c) -> std::optional<quint32> {
                if constexpr (requires { c.handle; })
                    return c.handle.id;
                else if constexpr (requires { c.info; })
                    return c.info.handle.id;
                else
                    return std::nullopt;
            },
            e.variant());
        if (id == window)
            names.append(e.name());
    }
    return names;
}

/// The move request of `setFrame`.
bool isSendEvent(const Request& r)
{
    return r.opcode == SlowServerProxy::kSendEvent;
}

}  // namespace

class X11SlowServerTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startProxy({});
    }

    void TearDown() override
    {
        m_slow.reset();
        m_proxy.reset();
        X11Test::TearDown();
    }

    void startProxy(const QByteArray& hiddenExtension)
    {
        m_slow.reset();
        m_proxy = std::make_unique<SlowServerProxy>(hiddenExtension);
        ASSERT_FALSE(m_proxy->displayName().isEmpty()) << "no display number free for the proxy";
        auto connection = X11WindowConnection::open(m_proxy->displayName());
        ASSERT_TRUE(connection);
        m_slow = std::make_unique<X11WindowService>(std::move(connection), PixelScale(1.0));
    }

    /// The service whose server answers late on request.
    X11WindowService& slow() { return *m_slow; }
    SlowServerProxy& proxy() { return *m_proxy; }

    std::unique_ptr<SlowServerProxy> m_proxy;
    std::unique_ptr<X11WindowService> m_slow;
};

TEST_F(X11SlowServerTest, ReaderTellsAWindowThatIsGoneFromOneThatAnswersLate)
{
    TestClient client({"--title", "Target", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    // X11 numbers clients' windows from their resource base upwards; this one no client has made.
    constexpr quint32 kNoWindow = 0x1ffffff;
    WindowDetails gone = WindowDetailsReader::read(slow().connection(), {kNoWindow}, WindowDetailsReader::All).first();
    EXPECT_TRUE(gone.answered) << "an X error is the server's answer";
    EXPECT_FALSE(gone.exists);

    proxy().holdFrom(attributesOf(client.window()));
    const WindowDetails late =
        WindowDetailsReader::read(slow().connection(), {client.window()}, WindowDetailsReader::All).first();
    proxy().release();
    EXPECT_FALSE(late.answered);
    EXPECT_FALSE(late.exists);
}

TEST_F(X11SlowServerTest, LateRepliesKeepWindowsAndNameTheirOwnersIncomplete)
{
    TestClient back({"--title", "Back", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(back.waitUntilManaged());
    TestClient front({"--title", "Front", "--geometry", "200x150+560+300"});
    ASSERT_TRUE(front.waitUntilManaged());
    run(QStringLiteral("wmctrl"), {"-i", "-a", QString::number(front.window())});
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == front.window(); }));

    struct Case {
        const char* name;
        SlowServerProxy::Rule holdFrom;
        bool frontListed;
        bool frontIncomplete;
    };
    const std::array<Case, 2> cases{{
        {"the back window's replies late", attributesOf(back.window()), true, false},
        {"the window list late", rootProperty(slow().connection().root()), false, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<WindowInfo> before = slow().windows();
        const auto backBefore = find(before, back.window());
        ASSERT_TRUE(backBefore && find(before, front.window()));

        // A late read proves nothing: the window is not closed, even where it was expected on screen.
        proxy().holdFrom(attributesOf(back.window()));
        const QSet<WindowHandle> closed = slow().closedWindows({backBefore->handle}, {backBefore->handle});
        proxy().release();
        EXPECT_TRUE(closed.isEmpty());

        proxy().holdFrom(c.holdFrom);
        const QList<WindowInfo> late = slow().windows();
        const QSet<qint32> incomplete = slow().incompletelyListedPIDs();
        proxy().release();
        EXPECT_FALSE(find(late, back.window()));
        EXPECT_EQ(find(late, front.window()).has_value(), c.frontListed);
        EXPECT_TRUE(incomplete.contains(back.pid())) << "a window missing for a late reply is listed incompletely";
        EXPECT_EQ(incomplete.contains(front.pid()), c.frontIncomplete);

        // Once the server answers again, the window comes back with the handle it had.
        const auto backAfter = find(slow().windows(), back.window());
        ASSERT_TRUE(backAfter);
        EXPECT_EQ(backAfter->handle, backBefore->handle) << "its token was kept";
        EXPECT_FALSE(slow().incompletelyListedPIDs().contains(back.pid()));
    }
}

// A panel captures once the table of capturable windows is refreshed: a window the refresh heard of late is read
// again before the refresh ends, and a server that stays late ends it after a few reads all the same.
TEST_F(X11SlowServerTest, CapturableWindowsAnsweredLateAreReadAgainBeforeTheRefreshEnds)
{
    TestClient client({"--title", "Captured", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    for (const bool answersAgain : {true, false}) {
        SCOPED_TRACE(answersAgain ? "the server answers again" : "the server stays late");
        ScreenCaptureThumbnails provider(slow());
        proxy().holdFrom([window = client.window()](const Request& r) { return r.firstWord == window; });
        const QFuture<void> refreshed = provider.refreshShareableWindows();
        if (answersAgain)
            proxy().release();
        ASSERT_TRUE(waitUntil([&] { return refreshed.isFinished(); }));
        proxy().release();
        EXPECT_EQ(provider.isShareable(client.window()), answersAgain);
    }
}

TEST_F(X11SlowServerTest, SetFrameTakesNoFrameWhenTheReadBackIsLate)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto info = find(slow().windows(), client.window());
    ASSERT_TRUE(info);

    proxy().holdFrom(isSendEvent);
    const auto taken = slow().setFrame(QRectF(120, 140, 420, 260), info->handle);
    proxy().release();
    EXPECT_EQ(taken, std::nullopt) << "the request is no frame the window took";
}

// A requested move whose window's read the server answers late is not taken for a window gone: the window is read
// again from the main loop and the move sent then.
TEST_F(X11SlowServerTest, ARequestedMoveWhoseWindowIsReadLateIsSentOnceItAnswers)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto info = find(slow().windows(), client.window());
    ASSERT_TRUE(info);
    ManualDelayScheduler deadlines;
    slow().setDelayScheduler(deadlines);

    const QRectF asked(120, 140, 420, 260);
    QList<std::optional<QRectF>> ends;
    proxy().holdFrom(attributesOf(client.window()));
    slow().requestFrame(asked, info->handle, [&ends](const std::optional<QRectF>& taken) { ends.append(taken); });
    proxy().release();
    ASSERT_TRUE(waitUntil([&] { return !ends.isEmpty(); }));
    EXPECT_EQ(ends, QList<std::optional<QRectF>>{asked});
    EXPECT_EQ(xwininfoFrame(client.window()), asked.toRect());
    EXPECT_EQ(slow().pendingMoveCount(), 0);
}

// A requested move unconfirmed at its deadline whose frame the server reads back late: the move was sent, so the
// frame is read again from the main loop rather than reported as none applied.
TEST_F(X11SlowServerTest, AMoveWhoseReadBackAtItsDeadlineIsLateEndsWithTheFrameReadAgain)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto info = find(slow().windows(), client.window());
    ASSERT_TRUE(info);
    const auto before = slow().frame(info->handle);
    ASSERT_TRUE(before);
    ManualDelayScheduler deadlines;
    slow().setDelayScheduler(deadlines);

    const QRectF asked(120, 140, 420, 260);
    QList<std::optional<QRectF>> ends;
    slow().requestFrame(asked, info->handle, [&ends](const std::optional<QRectF>& taken) { ends.append(taken); });
    proxy().holdFrom(attributesOf(client.window()));
    deadlines.advance(X11WindowService::defaultMoveDeadline);
    proxy().release();
    ASSERT_TRUE(waitUntil([&] { return !ends.isEmpty(); }));
    ASSERT_EQ(ends.size(), 1);
    ASSERT_TRUE(ends[0]) << "a late read is no window gone";
    EXPECT_TRUE(ends[0]->topLeft() == before->topLeft() || ends[0]->topLeft() == asked.topLeft()) << "position";
    EXPECT_EQ(slow().pendingMoveCount(), 0);
}

TEST_F(X11SlowServerTest, SetFrameWaitsForTheWindowManagerNoLongerThanItsBound)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto info = find(slow().windows(), client.window());
    ASSERT_TRUE(info);
    const auto before = slow().frame(info->handle);
    ASSERT_TRUE(before);

    // The window manager never hears of the move, so no ConfigureNotify comes: the wait ends at its bound and
    // the frame read back is the one the window kept.
    slow().setConfigureWait(std::chrono::milliseconds(20));
    proxy().drop(isSendEvent);
    EXPECT_EQ(slow().setFrame(QRectF(120, 140, 420, 260), info->handle), before);
    EXPECT_EQ(xwininfoFrame(client.window()), before->toRect());
}

TEST_F(X11SlowServerTest, QvctlFrameExitsOneWhenTheWindowDoesNotMove)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto before = xwininfoFrame(client.window());
    ASSERT_TRUE(before);

    // The move never reaches the server, and nothing comes back after it.
    proxy().holdFrom(isSendEvent, true);
    QProcess qvctl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(proxy().displayName()));
    qvctl.setProcessEnvironment(environment);
    qvctl.start(QVCTL_PATH, {"windows", "frame", QString::number(client.window()), "120", "140", "420", "260"});
    ASSERT_TRUE(qvctl.waitForFinished(kWaitMs));
    proxy().release();

    EXPECT_EQ(qvctl.exitCode(), 1);
    EXPECT_TRUE(qvctl.readAllStandardOutput().isEmpty()) << "no frame printed";
    EXPECT_EQ(QString::fromUtf8(qvctl.readAllStandardError()).trimmed(),
              QStringLiteral("qvctl windows frame: window %1 took no frame: it is gone or did not answer in time")
                  .arg(client.window()));
    EXPECT_EQ(xwininfoFrame(client.window()), before);
}

TEST_F(X11SlowServerTest, ObserverWatchesOnlyProcessesTheServerNames)
{
    // Without X-Resource the server names no pid: the window's own claim is all there is.
    startProxy("X-Resource");
    ASSERT_FALSE(slow().connection().hasClientIds());
    QProcess unrelated;
    unrelated.start(QStringLiteral("cat"), QStringList{});
    ASSERT_TRUE(unrelated.waitForStarted(kWaitMs));
    const auto unrelatedPid = qint32(unrelated.processId());
    TestClient client(
        {"--title", "Claimant", "--fake-pid", QString::number(unrelatedPid), "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());

    QList<WindowEvent> events;
    X11WindowObserver observer(slow());
    observer.start([&events](const WindowEvent& event) { events.append(event); });

    // The claimed process ends; then the window changes, which the observer still follows.
    unrelated.closeWriteChannel();
    ASSERT_TRUE(unrelated.waitForFinished(kWaitMs));
    run(QStringLiteral("xdotool"), {"set_window", "--name", "Renamed", QString::number(client.window())});
    auto renamed = [&events] {
        return std::any_of(events.cbegin(), events.cend(), [](const WindowEvent& e) {
            const auto* changed = std::get_if<WindowEvent::TitleChanged>(&e.variant());
            return changed && changed->title == QStringLiteral("Renamed");
        });
    };
    ASSERT_TRUE(waitUntil(renamed)) << "the window was taken for gone with the process it claimed";
    for (const WindowEvent& event : std::as_const(events)) {
        EXPECT_FALSE(std::holds_alternative<WindowEvent::AppTerminated>(event.variant())) << qPrintable(event.name());
        EXPECT_FALSE(std::holds_alternative<WindowEvent::Destroyed>(event.variant())) << qPrintable(event.name());
    }
}

// A connection opened while the server is busy (a login, a loaded machine) gets its set-up answers late: it takes
// them when they come, and the observer then works out again whose windows it saw, so that it never follows this
// process's own.
TEST_F(X11SlowServerTest, SetUpAnswersThatComeLateAreTakenAndTheObserverLeavesItsOwnWindowsThen)
{
    const xcb_query_extension_reply_t* res = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (res = service().connection().extension(&xcb_res_id, X11WindowConnection::Deadline::fromNow()));
    }));
    const quint8 resOpcode = res->major_opcode;
    TestClient other({"--title", "Other", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(other.waitUntilManaged());
    OwnWindow own;
    ASSERT_TRUE(waitUntil([&] { return xpropStacking().contains(own.window()); }));

    struct Case {
        const char* name;
        SlowServerProxy::Rule holdFrom;
    };
    const std::array<Case, 2> cases{{
        {"every answer late from the first atom's", [](const Request& r) { return r.opcode == kInternAtom; }},
        {"X-Resource's version late", [resOpcode](const Request& r) { return r.opcode == resOpcode && r.data == 0; }},
    }};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        proxy().holdFrom(c.holdFrom);
        auto connection = X11WindowConnection::open(proxy().displayName());
        ASSERT_TRUE(connection);
        ASSERT_FALSE(connection->hasClientIds()) << "nothing was late";
        X11WindowService service(std::move(connection), PixelScale(1.0));
        QSignalSpy completed(&service, &X11WindowService::connectionCompleted);
        X11WindowObserver observer(service);
        QList<WindowEvent> events;
        observer.start([&events](const WindowEvent& event) { events.append(event); });
        proxy().release();

        X11WindowConnection& late = service.connection();
        ASSERT_TRUE(waitUntil([&] {
            return late.hasClientIds() && late.atom(X11Atom::NetClientList) != XCB_ATOM_NONE;
        })) << "the late answers were never taken";
        ASSERT_TRUE(waitUntil([&] { return completed.count() == 1; }));
        EXPECT_TRUE(late.isComplete());
        EXPECT_TRUE(late.randrEventBase());
        EXPECT_TRUE(service.isTrusted());

        // Followed from here on: the other window's renames come through, this process's window's do not.
        const QString first = QStringLiteral("First %1").arg(round);
        const QString second = QStringLiteral("Second %1").arg(round);
        run(QStringLiteral("xdotool"), {"set_window", "--name", first, QString::number(other.window())});
        ASSERT_TRUE(waitUntil([&] { return hasTitleChange(events, other.window(), first); }))
            << qPrintable(eventsAbout(events, other.window()).join(u' '));
        run(QStringLiteral("xdotool"), {"set_window", "--name", "Renamed own", QString::number(own.window())});
        run(QStringLiteral("xdotool"), {"set_window", "--name", second, QString::number(other.window())});
        ASSERT_TRUE(waitUntil([&] { return hasTitleChange(events, other.window(), second); }));
        const QStringList ownEvents = eventsAbout(events, own.window());
        EXPECT_FALSE(hasTitleChange(events, own.window(), QStringLiteral("Renamed own")));
        EXPECT_TRUE(ownEvents.isEmpty() || ownEvents.last() == QStringLiteral("destroyed"))
            << qPrintable(ownEvents.join(u' '));
    }
}

}  // namespace qv::windowkit::test

namespace qv::windowkit::test {

// A capturer opened while the server is busy gets its MIT-SHM answers late: it takes them at a later capture and
// reads through shared memory from then on, not the slower plain way for its life.
TEST_F(X11SlowServerTest, ACapturerTakesItsSharedMemoryAnswersWhenTheyComeLate)
{
    const xcb_query_extension_reply_t* shm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (shm = service().connection().extension(&xcb_shm_id, X11WindowConnection::Deadline::fromNow()));
    }));
    const quint8 shmOpcode = shm->major_opcode;
    auto opened = platform::XcbConnection::open();
    ASSERT_TRUE(opened);
    platform::XcbConnection& x = **opened;
    x.setWaitBound(std::chrono::milliseconds(kWaitMs));
    const quint32 window = xcb_generate_id(x.raw());
    const uint32_t unmanaged = 1;
    xcb_create_window(x.raw(), XCB_COPY_FROM_PARENT, window, x.root(), 200, 200, 120, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
    xcb_map_window(x.raw(), window);
    ASSERT_TRUE(x.sync(platform::XcbConnection::Deadline::fromNow(std::chrono::milliseconds(kWaitMs))));
    const QSizeF box(100, 100);

    struct Case {
        const char* name;
        SlowServerProxy::Rule holdFrom;
    };
    const std::array<Case, 2> cases{{
        // The request's first word is the name's length: 7 for "MIT-SHM".
        {"the extension's answer late",
         [](const Request& r) { return r.opcode == kQueryExtensionRequest && (r.firstWord & 0xffff) == 7; }},
        {"the version late", [shmOpcode](const Request& r) { return r.opcode == shmOpcode && r.data == 0; }},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11WindowCapturer capturer(proxy().displayName());
        proxy().holdFrom(c.holdFrom);
        EXPECT_TRUE(capturer.capture(window, box, 1.0).isNull()) << "nothing was late";
        EXPECT_FALSE(capturer.usesSharedMemory());
        proxy().release();
        // The first capture after the release brings the late answers in behind its own; the next one takes them.
        EXPECT_FALSE(capturer.capture(window, box, 1.0).isNull());
        EXPECT_FALSE(capturer.capture(window, box, 1.0).isNull());
        EXPECT_TRUE(capturer.usesSharedMemory()) << "the late answers were never taken";
    }
    xcb_destroy_window(x.raw(), window);
    x.flush();
}

}  // namespace qv::windowkit::test
