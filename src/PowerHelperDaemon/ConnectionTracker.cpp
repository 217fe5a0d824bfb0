#include "PowerHelperDaemon/ConnectionTracker.h"

#include <algorithm>

namespace qv::powerhelper {

ConnectionTracker::ConnectionTracker(BootTime now) : m_idleSince(now) {}

qint64 ConnectionTracker::opened(uid_t uid, pid_t pid, BootTime now)
{
    const std::lock_guard lock(m_mutex);
    const qint64 id = m_nextID++;
    m_open.emplace(id, Open{uid, pid, now});
    return id;
}

void ConnectionTracker::spoke(qint64 id)
{
    const std::lock_guard lock(m_mutex);
    if (const auto it = m_open.find(id); it != m_open.end())
        it->second.spoke = true;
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

qsizetype ConnectionTracker::openCount(uid_t uid) const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(std::ranges::count_if(m_open, [uid](const auto& entry) { return entry.second.uid == uid; }));
}

std::vector<ConnectionTracker::Silent> ConnectionTracker::silentSince(BootTime now, BootClock::duration limit)
{
    const std::lock_guard lock(m_mutex);
    std::vector<Silent> silent;
    for (auto& [id, open] : m_open) {
        if (open.spoke || open.reported || now - open.openedAt < limit)
            continue;
        open.reported = true;
        silent.push_back(Silent{id, open.uid, open.pid});
    }
    return silent;
}

}  // namespace qv::powerhelper
