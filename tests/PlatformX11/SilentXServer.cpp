#include "PlatformX11/SilentXServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include <QtGlobal>

namespace qv::platform::test {

namespace {

void answerSetup(int server)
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
    setup[0] = 1;  // success
    put16(2, 11);
    put16(6, 72 / 4);
    put32(8 + 4, 0x00200000);  // resource id base
    put32(8 + 8, 0x001fffff);  // resource id mask
    put16(8 + 18, 0xffff);     // maximum request length
    setup[8 + 20] = 1;         // one screen
    setup[8 + 26] = 8;         // minimum keycode
    setup[8 + 27] = 255;       // maximum keycode
    const std::size_t screen = 8 + 32;
    put32(screen + 0, 0x100);  // root
    put16(screen + 20, 640);
    put16(screen + 22, 480);
    put16(screen + 24, 100);
    put16(screen + 26, 100);
    setup[screen + 38] = 24;  // root depth
    [[maybe_unused]] const ssize_t written = ::write(server, setup.data(), setup.size());
}

}  // namespace

SilentXServer::SilentXServer()
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    m_client = fds[0];
    m_server = fds[1];
    m_thread = std::thread([server = m_server] { answerSetup(server); });
}

SilentXServer::~SilentXServer()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_server >= 0)
        ::close(m_server);
}

}  // namespace qv::platform::test
