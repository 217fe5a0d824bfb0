#include "Platform/Pidfd.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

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

}  // namespace qv::platform
