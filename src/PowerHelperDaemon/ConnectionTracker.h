#pragma once

#include <mutex>
#include <optional>
#include <set>

#include <QtGlobal>

#include "PowerHelperCore/BootClock.h"

namespace qv::powerhelper {

/// Which connections are open and since when none is. Identifiers count up from 1 and are never reused within a
/// run, so they double as lease keys (the oldest connection has the smallest). Thread-safe; its lock is never held
/// while the engine's is.
class ConnectionTracker final {
public:
    explicit ConnectionTracker(BootTime now);

    qint64 opened();
    /// True the first time for an open identifier; the closed action runs only then.
    bool closed(qint64 id, BootTime now);
    /// How long no connection has been open; nothing while one is.
    std::optional<BootClock::duration> idleFor(BootTime now) const;
    qsizetype openCount() const;

private:
    mutable std::mutex m_mutex;
    qint64 m_nextID = 1;
    std::set<qint64> m_open;
    BootTime m_idleSince;
};

}  // namespace qv::powerhelper
