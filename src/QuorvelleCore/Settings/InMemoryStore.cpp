#include "QuorvelleCore/Settings/InMemoryStore.h"

namespace qv {

std::optional<QByteArray> InMemoryStore::data(const QString& key) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_storage.find(key);
    if (it == m_storage.end())
        return std::nullopt;
    return it->second;
}

bool InMemoryStore::set(const std::optional<QByteArray>& bytes, const QString& key)
{
    std::lock_guard lock(m_lock);
    if (bytes)
        m_storage.insert_or_assign(key, *bytes);
    else
        m_storage.erase(key);
    return true;
}

}  // namespace qv
