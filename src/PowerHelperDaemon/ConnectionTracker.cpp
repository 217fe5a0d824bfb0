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

void ConnectionTracker::spoke(qint64 id, bool answering, BootTime now)
{
    const std::lock_guard lock(m_mutex);
    if (const auto it = m_open.find(id); it != m_open.end()) {
        it->second.lastFrameAt = now;
        it->second.answering = answering;
    }
}

void ConnectionTracker::leaseHeld(qint64 id, std::optional<BootClock::duration> lease)
{
    const std::lock_guard lock(m_mutex);
    if (const auto it = m_open.find(id); it != m_open.end())
        it->second.lease = lease;
}

void ConnectionTracker::frameProgress(qint64 id, bool begun, BootTime now)
{
    const std::lock_guard lock(m_mutex);
    if (const auto it = m_open.find(id); it != m_open.end())
        it->second.frameSince = begun ? std::optional(now) : std::nullopt;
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

std::vector<ConnectionTracker::Overdue> ConnectionTracker::overdue(BootTime now, BootClock::duration firstFrame,
                                                                   BootClock::duration frame)
{
    const std::lock_guard lock(m_mutex);
    std::vector<Overdue> late;
    for (auto& [id, open] : m_open) {
        if (open.reported)
            continue;
        // A holder renews within its lease; once that lapses it holds nothing and gets what a new connection gets.
        const BootClock::duration quietLimit = firstFrame + open.lease.value_or(BootClock::duration::zero());
        if (!open.lastFrameAt && now - open.openedAt >= firstFrame) {
            late.push_back(Overdue{id, open.uid, open.pid, Overdue::Why::noWholeFrame, firstFrame});
        } else if (open.frameSince && now - *open.frameSince >= frame) {
            late.push_back(Overdue{id, open.uid, open.pid, Overdue::Why::unfinishedFrame, frame});
        } else if (open.lastFrameAt && !open.answering && !open.frameSince && now - *open.lastFrameAt >= quietLimit) {
            late.push_back(Overdue{id, open.uid, open.pid, Overdue::Why::quietAfterFrame, quietLimit});
        } else {
            continue;
        }
        open.reported = true;
    }
    return late;
}

}  // namespace qv::powerhelper
