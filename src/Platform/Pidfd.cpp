#include "Platform/Pidfd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

namespace qv::platform {

std::optional<Pidfd> Pidfd::open(qint32 pid)
{
    if (pid <= 0)
        return std::nullopt;
    const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0u);
    if (fd < 0)
        return std::nullopt;
    return Pidfd(int(fd), pid);
}

Pidfd::Pidfd(Pidfd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_pid(std::exchange(other.m_pid, 0)) {}

Pidfd& Pidfd::operator=(Pidfd&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_pid = std::exchange(other.m_pid, 0);
    }
    return *this;
}

Pidfd::~Pidfd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Pidfd::hasExited() const
{
    pollfd descriptor{m_fd, POLLIN, 0};
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLIN | POLLHUP)) != 0;
}

bool Pidfd::sendSignal(int signal) const
{
    return ::syscall(SYS_pidfd_send_signal, m_fd, signal, nullptr, 0u) == 0;
}

bool Pidfd::waitForExit(std::chrono::milliseconds bound) const
{
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (hasExited())
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_fd < 0)
            return false;
        pollfd descriptor{m_fd, POLLIN, 0};
        const int ready = ::poll(&descriptor, 1, int(std::min<qint64>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

std::optional<Pidfd> Pidfd::duplicate() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    return Pidfd(fd, m_pid);
}

}  // namespace qv::platform
