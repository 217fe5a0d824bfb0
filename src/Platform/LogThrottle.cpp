#include "Platform/LogThrottle.h"

namespace qv {

std::optional<int> LogThrottle::admitAt(const QString& key, std::chrono::nanoseconds now)
{
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(key);
    if (it != m_entries.end() && now - it->second.loggedAt < window) {
        ++it->second.suppressed;
        return std::nullopt;
    }
    const int previous = it == m_entries.end() ? 0 : it->second.suppressed;
    m_entries.insert_or_assign(key, Entry{now, 0});
    return previous;
}

QString LogThrottle::heldBackSuffix(int held)
{
    if (held <= 0)
        return {};
    return QStringLiteral(" (+%1 iguais nos últimos %2 s)").arg(held).arg(window.count());
}

int LogThrottle::suppressed() const
{
    std::lock_guard lock(m_lock);
    int total = 0;
    for (const auto& [key, entry] : m_entries)
        total += entry.suppressed;
    return total;
}

}  // namespace qv
