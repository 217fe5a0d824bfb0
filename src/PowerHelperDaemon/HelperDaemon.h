#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

#include "PowerHelperCore/HelperEngine.h"
#include "PowerHelperCore/PowerHelperXPC.h"
#include "PowerHelperDaemon/ConnectionTracker.h"

namespace qv::powerhelper {

/// The daemon without its sockets and loop: the engine, the connection bookkeeping, the services handed to each
/// connection, and the tick's idle exit. Time comes from the injected clock, so the whole life of the daemon runs
/// in tests without waiting. Connections come and go on their own threads; the tick and the termination run on the
/// main thread.
class HelperDaemon final {
public:
    using Clock = std::function<BootTime()>;

    static constexpr std::chrono::milliseconds defaultTick{5000};
    static constexpr std::chrono::milliseconds defaultIdleLimit{60000};
    /// More open connections than this and a new one is refused.
    static constexpr qsizetype connectionCap = 64;
    static constexpr qint64 protocolVersion = 1;

    HelperDaemon(std::shared_ptr<SleepBlocker> blocker, QString build, Clock clock,
                 std::chrono::milliseconds idleLimit = defaultIdleLimit);

    HelperEngine& engine() { return m_engine; }
    const QString& build() const { return m_build; }
    BootTime now() const { return m_clock(); }

    /// Logs the start line and clears a block an earlier run may have left.
    void start(uid_t uid);
    bool hasRoomForConnection() const;
    /// The identifier of an admitted connection; `pid` is the socket's, never what the client says.
    qint64 connectionOpened(pid_t pid);
    /// What answers the calls of that connection.
    std::shared_ptr<PowerHelperXPC> service(qint64 id);
    /// The closed action: runs once per identifier however often it is called, and drops the connection's lease.
    void connectionClosed(qint64 id);
    /// The periodic tick. When the daemon has been idle long enough, the idle time it logged (whole seconds): the
    /// block is released and the process must exit now.
    std::optional<std::chrono::seconds> tick();
    /// The termination signal: releases the block; the process exits next.
    void terminate();

private:
    std::shared_ptr<SleepBlocker> m_blocker;
    QString m_build;
    Clock m_clock;
    std::chrono::milliseconds m_idleLimit;
    HelperEngine m_engine;
    ConnectionTracker m_tracker;
};

}  // namespace qv::powerhelper
