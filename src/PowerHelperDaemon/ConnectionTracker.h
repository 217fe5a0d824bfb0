#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/types.h>

#include <QtGlobal>

#include "QuorvelleCore/Foundation/BootClock.h"

namespace qv::powerhelper {

/// Which connections are open, whose they are, whether each has sent a whole frame yet, and since when none is
/// open. Identifiers count up from 1 and are never reused within a run, so they double as lease keys (the oldest
/// connection has the smallest). Thread-safe; its lock is never held while the engine's is.
class ConnectionTracker final {
public:
    /// A connection that has sent no whole frame by its deadline.
    struct Silent {
        qint64 id = 0;
        uid_t uid = 0;
        pid_t pid = 0;
    };

    explicit ConnectionTracker(BootTime now);

    qint64 opened(uid_t uid = 0, pid_t pid = 0, BootTime now = BootTime{});
    /// A whole frame of that connection arrived.
    void spoke(qint64 id);
    /// True the first time for an open identifier; the closed action runs only then.
    bool closed(qint64 id, BootTime now);
    /// How long no connection has been open; nothing while one is.
    std::optional<BootClock::duration> idleFor(BootTime now) const;
    qsizetype openCount() const;
    qsizetype openCount(uid_t uid) const;
    /// The connections opened at least `limit` before `now` that have sent nothing whole; each is answered once.
    std::vector<Silent> silentSince(BootTime now, BootClock::duration limit);

private:
    struct Open {
        uid_t uid = 0;
        pid_t pid = 0;
        BootTime openedAt;
        bool spoke = false;
        bool reported = false;
    };

    mutable std::mutex m_mutex;
    qint64 m_nextID = 1;
    std::map<qint64, Open> m_open;
    BootTime m_idleSince;
};

}  // namespace qv::powerhelper
