#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/types.h>

#include <QtGlobal>

#include "QuorvelleCore/Foundation/BootClock.h"

namespace qv::powerhelper {

/// Which connections are open, whose they are, whether each has sent a whole frame yet, since when a frame of each
/// has been under way, and since when none is open. Identifiers count up from 1 and are never reused within a run, so they double as lease keys (the oldest
/// connection has the smallest). Thread-safe; its lock is never held while the engine's is.
class ConnectionTracker final {
public:
    /// A connection past a deadline: no whole frame since it opened, or a frame begun and not finished.
    struct Overdue {
        enum class Why { noWholeFrame, unfinishedFrame };
        qint64 id = 0;
        uid_t uid = 0;
        pid_t pid = 0;
        Why why = Why::noWholeFrame;
    };

    explicit ConnectionTracker(BootTime now);

    qint64 opened(uid_t uid = 0, pid_t pid = 0, BootTime now = BootTime{});
    /// A whole frame of that connection arrived.
    void spoke(qint64 id);
    /// Bytes of a new frame of that connection arrived, or none is under way any more.
    void frameProgress(qint64 id, bool begun, BootTime now);
    /// True the first time for an open identifier; the closed action runs only then.
    bool closed(qint64 id, BootTime now);
    /// How long no connection has been open; nothing while one is.
    std::optional<BootClock::duration> idleFor(BootTime now) const;
    qsizetype openCount() const;
    qsizetype openCount(uid_t uid) const;
    /// The connections opened at least `firstFrame` before `now` that have sent nothing whole, and those whose frame
    /// under way began at least `frame` before; each is answered once.
    std::vector<Overdue> overdue(BootTime now, BootClock::duration firstFrame, BootClock::duration frame);

private:
    struct Open {
        uid_t uid = 0;
        pid_t pid = 0;
        BootTime openedAt;
        std::optional<BootTime> frameSince;
        bool spoke = false;
        bool reported = false;
    };

    mutable std::mutex m_mutex;
    qint64 m_nextID = 1;
    std::map<qint64, Open> m_open;
    BootTime m_idleSince;
};

}  // namespace qv::powerhelper
