#pragma once

#include <chrono>
#include <optional>

#include <QtGlobal>

namespace qv::platform {

/// A process file descriptor: it names one process for as long as it is open, so a signal sent through it can
/// never reach a later process that was given the same pid. Move-only.
class Pidfd final {
public:
    /// Absent when the process does not exist (or the kernel has no pidfds).
    static std::optional<Pidfd> open(qint32 pid);

    Pidfd(Pidfd&& other) noexcept;
    Pidfd& operator=(Pidfd&& other) noexcept;
    Pidfd(const Pidfd&) = delete;
    Pidfd& operator=(const Pidfd&) = delete;
    ~Pidfd();

    qint32 pid() const { return m_pid; }
    int descriptor() const { return m_fd; }
    /// Whether the process has ended (a zombie counts as ended).
    bool hasExited() const;
    /// False when the process has ended or the signal was refused.
    bool sendSignal(int signal) const;
    /// Waits up to `bound` for the process's end; true once it has ended. Blocking.
    bool waitForExit(std::chrono::milliseconds bound) const;
    /// A second descriptor of the same process (for a watcher beside a holder); none when the kernel refuses.
    std::optional<Pidfd> duplicate() const;

private:
    Pidfd(int fd, qint32 pid) : m_fd(fd), m_pid(pid) {}

    int m_fd = -1;
    qint32 m_pid = 0;
};

}  // namespace qv::platform
