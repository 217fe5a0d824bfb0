// Moves requested without waiting: each ends from the main loop on the window manager's confirmation, the window's
// end or its deadline on an injected clock.

#include <chrono>
#include <optional>

#include <QCoreApplication>
#include <QList>
#include <QRectF>

#include <gtest/gtest.h>

#include "WindowKit/ManualDelayScheduler.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

using namespace std::chrono_literals;
using Ends = QList<std::optional<QRectF>>;

class X11RequestedMoveTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (m_service)
            m_service->setDelayScheduler(m_deadlines);
    }
    WindowHandle handleOf(const TestClient& client)
    {
        const auto info = find(service().windows(), client.window());
        return info ? info->handle : WindowHandle();
    }
    X11WindowService::FrameTaken recordInto(Ends& ends)
    {
        return [&ends](const std::optional<QRectF>& taken) { ends.append(taken); };
    }

    ManualDelayScheduler m_deadlines;
};

// The request returns before the window manager answered; a later request for the window supersedes the earlier,
// which never ends; the confirmed frame is the window's; the deadline after it changes nothing.
TEST_F(X11RequestedMoveTest, AMoveEndsOnTheWindowManagersConfirmationAndALaterOneSupersedesIt)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);
    ASSERT_TRUE(handle.hasAXElement());
    Ends first, second;
    service().requestFrame(QRectF(100, 120, 400, 260), handle, recordInto(first));
    service().requestFrame(QRectF(120, 140, 420, 270), handle, recordInto(second));
    EXPECT_TRUE(first.isEmpty());
    EXPECT_TRUE(second.isEmpty()) << "the call returned before the window manager answered";
    EXPECT_EQ(service().pendingMoveCount(), 1);

    ASSERT_TRUE(waitUntil([&] { return !second.isEmpty(); }));
    EXPECT_EQ(second, Ends{QRectF(120, 140, 420, 270)});
    EXPECT_EQ(QRectF(*xwininfoFrame(client.window())), QRectF(120, 140, 420, 270));
    EXPECT_EQ(service().pendingMoveCount(), 0);
    m_deadlines.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return service().frame(handle) == QRectF(120, 140, 420, 270); }));
    EXPECT_TRUE(first.isEmpty()) << "superseded";
    EXPECT_EQ(second.size(), 1);
}

// A window manager that has not confirmed by the deadline: the move ends then with the frame read back, as a wait
// would have, and the confirmation that comes after it ends nothing again.
TEST_F(X11RequestedMoveTest, AMoveUnconfirmedAtItsDeadlineEndsWithTheFrameReadBack)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);
    const auto before = service().frame(handle);
    ASSERT_TRUE(before);
    const QRectF asked(140, 160, 360, 240);
    Ends ends;
    service().requestFrame(asked, handle, recordInto(ends));
    EXPECT_TRUE(ends.isEmpty()) << "the call returned before the window manager answered";
    EXPECT_EQ(service().pendingMoveCount(), 1);
    // The deadline passes before the main loop has read any answer.
    m_deadlines.advance(X11WindowService::defaultMoveDeadline);
    EXPECT_EQ(service().pendingMoveCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return !ends.isEmpty(); }));
    ASSERT_EQ(ends.size(), 1);
    ASSERT_TRUE(ends[0]) << "the window is there: its frame is read back";
    // The frame it had then: the window manager may have been half way, with the frame moved and the client area
    // not yet resized, or the other way round.
    EXPECT_TRUE(ends[0]->topLeft() == before->topLeft() || ends[0]->topLeft() == asked.topLeft()) << "position";
    EXPECT_TRUE(ends[0]->size() == before->size() || ends[0]->size() == asked.size()) << "size";
    ASSERT_TRUE(waitUntil([&] { return service().frame(handle) == asked; }));
    EXPECT_EQ(ends.size(), 1);
}

// A window destroyed while its move is under way ends its move with no frame. Its client is killed on the service's
// own connection right after the request, with the server held meanwhile, so the server destroys it before the window
// manager can act on the move.
TEST_F(X11RequestedMoveTest, AWindowDestroyedWhileItsMoveIsUnderWayEndsItWithNoFrame)
{
    TestClient client({"--title", "Going", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);
    Ends ends;
    xcb_grab_server(service().connection().raw());
    service().requestFrame(QRectF(100, 120, 400, 260), handle, recordInto(ends));
    ASSERT_EQ(service().pendingMoveCount(), 1);
    xcb_kill_client(service().connection().raw(), client.window());
    xcb_ungrab_server(service().connection().raw());
    service().connection().flush();
    ASSERT_TRUE(waitUntil([&] { return !ends.isEmpty(); }));
    EXPECT_EQ(ends, Ends{std::nullopt});
    EXPECT_EQ(service().pendingMoveCount(), 0);
    m_deadlines.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.size(), 1);
}

// A move back to the frame the window still has, while the window manager has not got to the move before it: it is
// sent all the same, or the earlier move, superseded, would be the one the window ends with. The server is held
// meanwhile, so the window manager cannot act on the first move before the second is asked.
TEST_F(X11RequestedMoveTest, AMoveBackToTheFrameStillHeldSupersedesTheMoveUnderWay)
{
    TestClient client({"--title", "Target", "--geometry", "300x200+300+300"});
    TestClient marker({"--title", "Marker", "--geometry", "200x150+800+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    ASSERT_TRUE(marker.waitUntilManaged());
    const WindowHandle handle = handleOf(client);
    const WindowHandle markerHandle = handleOf(marker);
    const auto before = service().frame(handle);
    ASSERT_TRUE(before);
    Ends away, back, marked;
    xcb_grab_server(service().connection().raw());
    service().requestFrame(QRectF(100, 120, 400, 260), handle, recordInto(away));
    service().requestFrame(*before, handle, recordInto(back));
    xcb_ungrab_server(service().connection().raw());
    service().connection().flush();
    // The window manager takes requests in order: once the marker's move is confirmed, both were carried out.
    service().requestFrame(QRectF(820, 320, 220, 160), markerHandle, recordInto(marked));
    ASSERT_TRUE(waitUntil([&] { return !back.isEmpty() && !marked.isEmpty(); }));
    EXPECT_EQ(back, Ends{before});
    EXPECT_EQ(marked, Ends{QRectF(820, 320, 220, 160)});
    EXPECT_EQ(xwininfoFrame(client.window()), before->toRect()) << "the window ended where the newest request put it";
    EXPECT_TRUE(away.isEmpty()) << "superseded";
}

// No element, a window already gone, a frame that is no number: nothing waits, and the answer still comes later.
TEST_F(X11RequestedMoveTest, WhatNeedsNoMoveEndsFromTheMainLoop)
{
    auto client = std::make_unique<TestClient>(QStringList{"--title", "Going", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client->waitUntilManaged());
    const WindowHandle handle = handleOf(*client);
    const auto before = service().frame(handle);
    ASSERT_TRUE(before);
    Ends notANumber, same, listOnly, gone;
    service().requestFrame(QRectF(qQNaN(), 0, 100, 100), handle, recordInto(notANumber));
    service().requestFrame(*before, handle, recordInto(same));
    service().requestFrame(QRectF(0, 0, 100, 100), WindowHandle(client->window(), client->pid()), recordInto(listOnly));
    EXPECT_TRUE(notANumber.isEmpty() && same.isEmpty() && listOnly.isEmpty()) << "never inside the call";
    EXPECT_EQ(service().pendingMoveCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return !notANumber.isEmpty() && !same.isEmpty() && !listOnly.isEmpty(); }));
    EXPECT_EQ(notANumber, Ends{before});
    EXPECT_EQ(same, Ends{before});
    EXPECT_EQ(listOnly, Ends{std::nullopt});

    client.reset();
    service().requestFrame(QRectF(10, 30, 100, 100), handle, recordInto(gone));
    ASSERT_TRUE(waitUntil([&] { return !gone.isEmpty(); }));
    EXPECT_EQ(gone, Ends{std::nullopt});
}

}  // namespace qv::windowkit::test
