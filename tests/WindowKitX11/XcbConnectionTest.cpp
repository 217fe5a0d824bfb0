#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "WindowKitX11/PixelScale.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowService.h"
#include "WindowKitX11/XcbConnection.h"

namespace qv::windowkit {

namespace {

/// An X server that accepts the connection, answers the setup with one 640 by 480 screen and then never answers
/// again: the other end of a socket pair, served by a thread until the connection request has been answered.
class SilentServer final {
public:
    SilentServer()
    {
        int fds[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            return;
        m_client = fds[0];
        m_server = fds[1];
        m_thread = std::thread([server = m_server] { answerSetup(server); });
    }
    ~SilentServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_server >= 0)
            ::close(m_server);
    }
    /// The client's end, for xcb_connect_to_fd (which takes it over).
    int clientEnd() const { return m_client; }

private:
    static void answerSetup(int server)
    {
        // The connection request without authorisation is 12 bytes; the answer must follow it, not precede it.
        std::array<unsigned char, 12> request{};
        std::size_t got = 0;
        while (got < request.size()) {
            const ssize_t n = ::read(server, request.data() + got, request.size() - got);
            if (n <= 0)
                return;
            got += std::size_t(n);
        }
        std::array<unsigned char, 8 + 72> setup{};
        auto put16 = [&setup](std::size_t at, quint16 v) { std::memcpy(&setup[at], &v, 2); };
        auto put32 = [&setup](std::size_t at, quint32 v) { std::memcpy(&setup[at], &v, 4); };
        setup[0] = 1; // success
        put16(2, 11);
        put16(6, 72 / 4);
        put32(8 + 4, 0x00200000);     // resource id base
        put32(8 + 8, 0x001fffff);     // resource id mask
        put16(8 + 18, 0xffff);        // maximum request length
        setup[8 + 20] = 1;            // one screen
        setup[8 + 26] = 8;            // minimum keycode
        setup[8 + 27] = 255;          // maximum keycode
        const std::size_t screen = 8 + 32;
        put32(screen + 0, 0x100);     // root
        put16(screen + 20, 640);
        put16(screen + 22, 480);
        put16(screen + 24, 100);
        put16(screen + 26, 100);
        setup[screen + 38] = 24;      // root depth
        [[maybe_unused]] const ssize_t written = ::write(server, setup.data(), setup.size());
    }

    int m_client = -1;
    int m_server = -1;
    std::thread m_thread;
};

} // namespace

TEST(XcbConnectionTest, GivesUpOnRepliesThatNeverCome)
{
    SilentServer server;
    ASSERT_GE(server.clientEnd(), 0);
    auto connection = XcbConnection::adopt(xcb_connect_to_fd(server.clientEnd(), nullptr));
    ASSERT_TRUE(connection) << "a silent server is no broken connection";
    EXPECT_EQ(connection->rootSize(), QSize(640, 480));
    EXPECT_FALSE(connection->randrEventBase()) << "extensions are not asked of a server that does not answer";
    EXPECT_FALSE(connection->hasClientIds());

    const auto deadline = XcbConnection::Deadline::fromNow(std::chrono::milliseconds(20));
    EXPECT_FALSE(WindowDetailsReader::cardinals(*connection, connection->root(), XCB_ATOM_WM_NAME, 1, deadline));
    const QList<WindowDetails> details =
        WindowDetailsReader::read(*connection, {1, 2, 3}, WindowDetailsReader::All, deadline);
    ASSERT_EQ(details.size(), 3);
    for (const WindowDetails& d : details) {
        EXPECT_FALSE(d.exists);
        EXPECT_FALSE(d.clientGeometry);
        EXPECT_FALSE(d.title);
    }
    const quint64 mark = connection->eventMark();
    EXPECT_FALSE(connection->waitForEvent(mark, [](const xcb_generic_event_t&) { return true; }, deadline));
}

TEST(XcbConnectionTest, ServiceOverASilentServerAnswersEmpty)
{
    SilentServer server;
    ASSERT_GE(server.clientEnd(), 0);
    auto connection = XcbConnection::adopt(xcb_connect_to_fd(server.clientEnd(), nullptr));
    ASSERT_TRUE(connection);
    X11WindowService service(std::move(connection), PixelScale(1.0));
    EXPECT_FALSE(service.isTrusted());
    EXPECT_TRUE(service.windows().isEmpty());
    EXPECT_FALSE(service.windowFrameAt(QPointF(10, 10)));
    EXPECT_FALSE(service.focusedWindow());
    EXPECT_TRUE(service.closedWindows({WindowHandle(5, 100, 0)}, {}).isEmpty());
}

TEST(XcbConnectionTest, NoDisplayNoConnection)
{
    EXPECT_FALSE(XcbConnection::open("/nonexistent/quorvelle-display:0"));
    EXPECT_FALSE(XcbConnection::adopt(nullptr));
}

} // namespace qv::windowkit
