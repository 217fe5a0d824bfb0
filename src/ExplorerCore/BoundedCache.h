#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include <QtGlobal>

namespace qv::explorer {

/// A map that holds at most `limit` entries and forgets the least recently used ones. Recency is a logical clock
/// stamped on every insertion and hit, so a lookup costs no list surgery. No locking: a user that shares one cache
/// between threads guards it itself.
template <class Key, class Value, class Hash = std::hash<Key>>
class BoundedCache {
public:
    /// A limit below 1 holds one entry.
    explicit BoundedCache(qsizetype limit) : m_limit(std::max<qsizetype>(limit, 1)) {}

    qsizetype limit() const { return m_limit; }
    qsizetype count() const { return qsizetype(m_entries.size()); }

    /// A hit makes the entry the most recently used one; a miss changes nothing.
    std::optional<Value> value(const Key& key)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        it->second.lastUse = ++m_clock;
        return it->second.value;
    }

    void insert(Value value, const Key& key)
    {
        m_entries.insert_or_assign(key, Entry{std::move(value), ++m_clock});
        while (qsizetype(m_entries.size()) > m_limit) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse)
                    oldest = it;
            m_entries.erase(oldest);
        }
    }

    void remove(const Key& key) { m_entries.erase(key); }

    /// Keeps the storage for reuse; the clock goes on where it stood.
    void removeAll() { m_entries.clear(); }

private:
    struct Entry {
        Value value;
        std::uint64_t lastUse = 0;
    };

    qsizetype m_limit;
    std::unordered_map<Key, Entry, Hash> m_entries;
    std::uint64_t m_clock = 0;
};

}  // namespace qv::explorer
