#include <gtest/gtest.h>

#include "PlatformX11/PixelScale.h"
#include "PlatformX11/SilentXServer.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

using platform::test::SilentXServer;

TEST(X11WindowConnectionTest, GivesUpOnRepliesThatNeverCome)
{
    SilentXServer server;
    ASSERT_GE(server.clientEnd(), 0);
    auto connection = X11WindowConnection::adopt(xcb_connect_to_fd(server.clientEnd(), nullptr));
    ASSERT_TRUE(connection) << "a silent server is no broken connection";
    EXPECT_EQ(connection->rootSize(), QSize(640, 480));
    EXPECT_FALSE(connection->randrEventBase()) << "extensions are not asked of a server that does not answer";
    EXPECT_FALSE(connection->hasClientIds());

    const auto deadline = X11WindowConnection::Deadline::fromNow(std::chrono::milliseconds(20));
    EXPECT_FALSE(WindowDetailsReader::cardinals(*connection, connection->root(), XCB_ATOM_WM_NAME, 1, deadline));
    const QList<WindowDetails> details =
        WindowDetailsReader::read(*connection, {1, 2, 3}, WindowDetailsReader::All, deadline);
    ASSERT_EQ(details.size(), 3);
    for (const WindowDetails& d : details) {
        EXPECT_FALSE(d.answered) << "silence is no proof that a window is gone";
        EXPECT_FALSE(d.exists);
        EXPECT_FALSE(d.clientGeometry);
        EXPECT_FALSE(d.title);
    }
    const quint64 mark = connection->eventMark();
    EXPECT_FALSE(connection->waitForEvent(
        mark, [](const xcb_generic_event_t&) { return true; }, deadline));
}

TEST(X11WindowConnectionTest, ServiceOverASilentServerAnswersEmpty)
{
    SilentXServer server;
    ASSERT_GE(server.clientEnd(), 0);
    auto connection = X11WindowConnection::adopt(xcb_connect_to_fd(server.clientEnd(), nullptr));
    ASSERT_TRUE(connection);
    X11WindowService service(std::move(connection), PixelScale(1.0));
    EXPECT_FALSE(service.isTrusted());
    EXPECT_TRUE(service.windows().isEmpty());
    EXPECT_FALSE(service.windowFrameAt(QPointF(10, 10)));
    EXPECT_FALSE(service.focusedWindow());
    EXPECT_TRUE(service.closedWindows({WindowHandle(5, 100, 0)}, {}).isEmpty());
}

TEST(X11WindowConnectionTest, NoDisplayNoConnection)
{
    EXPECT_FALSE(X11WindowConnection::open("/nonexistent/quorvelle-display:0"));
    EXPECT_FALSE(X11WindowConnection::adopt(nullptr));
}

}  // namespace qv::windowkit
