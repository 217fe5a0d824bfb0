#include "DisplayRelay.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv::switcher::test {
namespace {

/// The abstract socket address of X display `number`, as xcb tries first.
sockaddr_un abstractAddress(int number, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(path.size()));
    return address;
}

int displayNumber(const QByteArray& display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return -1;
    bool ok = false;
    const int number = display.mid(colon + 1).split('.').value(0).toInt(&ok);
    return ok && number >= 0 && number < 65536 ? number : -1;
}

int connectUpstream(int number)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    sockaddr_un address = abstractAddress(number, length);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0)
        return fd;
    sockaddr_un file{};
    file.sun_family = AF_UNIX;
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    std::memcpy(file.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&file), sizeof file) == 0)
        return fd;
    ::close(fd);
    return -1;
}

bool copyAll(int from, int to)
{
    char buffer[65536];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = ::write(to, buffer + sent, size_t(got - sent));
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

}  // namespace

DisplayRelay::DisplayRelay(const QByteArray& display)
{
    const int upstream = displayNumber(display);
    if (upstream < 0)
        return;
    m_upstream = QByteArray::number(upstream);
    for (int number = 600; number < 1000 && m_listenFd < 0; ++number) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        sockaddr_un address = abstractAddress(number, length);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 16) == 0) {
            m_listenFd = fd;
            m_name = ':' + QByteArray::number(number);
        } else {
            ::close(fd);
        }
    }
    if (m_listenFd < 0)
        return;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

DisplayRelay::~DisplayRelay()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard locked(m_mutex);
            m_stopping = true;
        }
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

void DisplayRelay::cutAll()
{
    std::unique_lock locked(m_mutex);
    const quint64 asked = ++m_cutsAsked;
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    m_changed.wait(locked, [&] { return m_cutsDone >= asked; });
}

void DisplayRelay::run()
{
    struct Pair {
        int client;
        int server;
        bool answered = false;
        bool established = false;
    };
    std::vector<Pair> pairs;
    auto closeAll = [&] {
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        pairs.clear();
        m_connections = 0;
        m_established = 0;
    };
    for (;;) {
        std::vector<pollfd> fds{{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
            std::lock_guard locked(m_mutex);
            if (m_stopping) {
                closeAll();
                return;
            }
            if (m_cutsDone < m_cutsAsked) {
                closeAll();
                m_cutsDone = m_cutsAsked;
                m_changed.notify_all();
                continue;
            }
        }
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const pollfd& client = fds[2 + 2 * i];
            const pollfd& server = fds[3 + 2 * i];
            bool open = true;
            if (client.revents) {
                open = copyAll(pairs[i].client, pairs[i].server);
                pairs[i].established = pairs[i].established || (open && pairs[i].answered);
            }
            if (open && server.revents) {
                open = copyAll(pairs[i].server, pairs[i].client);
                pairs[i].answered = true;
            }
            if (open) {
                kept.push_back(pairs[i]);
            } else {
                ::close(pairs[i].client);
                ::close(pairs[i].server);
            }
        }
        pairs = std::move(kept);
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectUpstream(m_upstream.toInt()) : -1;
            if (server >= 0) {
                pairs.push_back({client, server});
            } else if (client >= 0) {
                ::close(client);
            }
        }
        m_connections = int(pairs.size());
        m_established = int(std::count_if(pairs.cbegin(), pairs.cend(), [](const Pair& p) { return p.established; }));
    }
}

}  // namespace qv::switcher::test
