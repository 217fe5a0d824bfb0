#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

#include "PowerHelperCore/HelperEngine.h"
#include "PowerHelperCore/PowerHelperXPC.h"
#include "PowerHelperDaemon/ConnectionTracker.h"
#include "QuorvelleCore/Foundation/LogThrottle.h"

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
    /// The share of those one uid may hold, so that one local user cannot lock the others out.
    static constexpr qsizetype connectionsPerUid = 8;
    /// How long a new connection has to send its first whole frame before it is closed, and one that holds no lease
    /// its next one after the last was answered (one that holds a lease: that much longer than its lease).
    static constexpr std::chrono::milliseconds defaultFirstFrameDeadline{10000};
    /// How long a frame, once its first bytes have come in, has to be finished before the connection is closed.
    static constexpr std::chrono::milliseconds defaultFrameDeadline{10000};
    static constexpr qint64 protocolVersion = 1;

    HelperDaemon(std::shared_ptr<SleepBlocker> blocker, QString build, Clock clock,
                 std::chrono::milliseconds idleLimit = defaultIdleLimit,
                 std::chrono::milliseconds firstFrameDeadline = defaultFirstFrameDeadline,
                 std::chrono::milliseconds frameDeadline = defaultFrameDeadline);

    HelperEngine& engine() { return m_engine; }
    const QString& build() const { return m_build; }
    BootTime now() const { return m_clock(); }

    /// Logs the start line and clears a block an earlier run may have left.
    void start(uid_t uid);
    /// Whether a connection of `uid` fits both the cap and that uid's share of it; a refusal is logged with why, at
    /// most one line per uid and why every few seconds, however fast a client connects again.
    bool hasRoomForConnection(uid_t uid, pid_t pid);
    /// A peer admission turned away: logged as the refusals above are.
    void connectionRefused(uid_t uid, pid_t pid);
    /// The identifier of an admitted connection; `pid` and `uid` are the socket's, never what the client says.
    qint64 connectionOpened(pid_t pid, uid_t uid = 0);
    /// A whole frame of that connection arrived: it is past its first-frame deadline, and is not silent while its
    /// call is answered.
    void frameArrived(qint64 id);
    /// The call of that frame was answered: its silence counts from now.
    void frameAnswered(qint64 id);
    /// That connection now holds a lease of so many seconds, or none: how long it may then stay silent.
    void leaseChanged(qint64 id, std::optional<std::chrono::seconds> lease);
    /// Bytes of a new frame of that connection came in (`begun`), or no frame is under way any more.
    void frameProgress(qint64 id, bool begun);
    /// The connections whose first whole frame has not come in time, whose frame under way has not been finished
    /// in time, or that stayed silent too long after a frame, each logged and answered once: the caller closes them.
    /// Run with the tick.
    std::vector<qint64> silentConnections();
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
    void logRefusal(const QString& key, const QString& line);

    std::shared_ptr<SleepBlocker> m_blocker;
    QString m_build;
    Clock m_clock;
    std::chrono::milliseconds m_idleLimit;
    std::chrono::milliseconds m_firstFrameDeadline;
    std::chrono::milliseconds m_frameDeadline;
    HelperEngine m_engine;
    ConnectionTracker m_tracker;
    LogThrottle m_refusals;
};

}  // namespace qv::powerhelper
