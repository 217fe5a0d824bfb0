#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/types.h>

#include <QtGlobal>

#include "QuorvelleCore/Foundation/BootClock.h"

namespace qv::powerhelper {

/// Which connections are open, whose they are, when each last sent a whole frame, whether a call of it is being
/// answered, since when a frame of each has been under way, the lease each holds, and since when none is open.
/// Identifiers count up from 1 and are never reused within a run, so they double as lease keys (the oldest
/// connection has the smallest). Thread-safe; its lock is never held while the engine's is.
class ConnectionTracker final {
public:
    /// A connection past a deadline: no whole frame since it opened, a frame begun and not finished, or nothing
    /// since its last whole frame for longer than `quietLimit`.
    struct Overdue {
        enum class Why { noWholeFrame, unfinishedFrame, quietAfterFrame };
        qint64 id = 0;
        uid_t uid = 0;
        pid_t pid = 0;
        Why why = Why::noWholeFrame;
        BootClock::duration quietLimit{};
    };

    explicit ConnectionTracker(BootTime now);

    qint64 opened(uid_t uid = 0, pid_t pid = 0, BootTime now = BootTime{});
    /// A whole frame of that connection arrived (`answering`: its call is being answered now), or the answer to it
    /// is done: either restarts the count of its silence.
    void spoke(qint64 id, bool answering, BootTime now);
    /// The lease that connection holds now, or none.
    void leaseHeld(qint64 id, std::optional<BootClock::duration> lease);
    /// Bytes of a new frame of that connection arrived, or none is under way any more.
    void frameProgress(qint64 id, bool begun, BootTime now);
    /// True the first time for an open identifier; the closed action runs only then.
    bool closed(qint64 id, BootTime now);
    /// How long no connection has been open; nothing while one is.
    std::optional<BootClock::duration> idleFor(BootTime now) const;
    qsizetype openCount() const;
    qsizetype openCount(uid_t uid) const;
    /// The connections opened at least `firstFrame` before `now` that have sent nothing whole, those whose frame
    /// under way began at least `frame` before, and those silent since their last whole frame was answered for
    /// `firstFrame` more than the lease they hold (none: `firstFrame` alone); each is answered once.
    std::vector<Overdue> overdue(BootTime now, BootClock::duration firstFrame, BootClock::duration frame);

private:
    struct Open {
        uid_t uid = 0;
        pid_t pid = 0;
        BootTime openedAt;
        std::optional<BootTime> frameSince;
        std::optional<BootTime> lastFrameAt;
        std::optional<BootClock::duration> lease;
        bool answering = false;
        bool reported = false;
    };

    mutable std::mutex m_mutex;
    qint64 m_nextID = 1;
    std::map<qint64, Open> m_open;
    BootTime m_idleSince;
};

}  // namespace qv::powerhelper
