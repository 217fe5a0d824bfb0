#include "QuorvelleCore/Bus/NonceLedger.h"

namespace qv {

bool NonceLedger::admit(const QString& nonce, WallClock::time_point now, std::chrono::milliseconds window)
{
    std::lock_guard lock(m_lock);
    std::erase_if(m_seen, [&](const auto& entry) { return now - entry.second >= window; });
    if (m_seen.contains(nonce))
        return false;
    m_seen.emplace(nonce, now);
    return true;
}

qsizetype NonceLedger::size() const
{
    std::lock_guard lock(m_lock);
    return qsizetype(m_seen.size());
}

}  // namespace qv
