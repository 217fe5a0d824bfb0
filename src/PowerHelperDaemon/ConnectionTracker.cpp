#include "PowerHelperDaemon/ConnectionTracker.h"

namespace qv::powerhelper {

ConnectionTracker::ConnectionTracker(BootTime now) : m_idleSince(now) {}

qint64 ConnectionTracker::opened()
{
    const std::lock_guard lock(m_mutex);
    const qint64 id = m_nextID++;
    m_open.insert(id);
    return id;
}

bool ConnectionTracker::closed(qint64 id, BootTime now)
{
    const std::lock_guard lock(m_mutex);
    if (m_open.erase(id) == 0)
        return false;
    if (m_open.empty())
        m_idleSince = now;
    return true;
}

std::optional<BootClock::duration> ConnectionTracker::idleFor(BootTime now) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_open.empty())
        return std::nullopt;
    return now - m_idleSince;
}

qsizetype ConnectionTracker::openCount() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_open.size());
}

}  // namespace qv::powerhelper
