#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>

#include "PhonesCore/PhonePath.h"

namespace qv::phonescore {

/// One thumbnail: an item at one size. The same item at two sizes is two keys. Callers clamp the size first.
struct ThumbnailKey {
    PhonePath path;
    qint64 maxPixelSize = 0;

    bool operator==(const ThumbnailKey&) const = default;
};

inline size_t qHash(const ThumbnailKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.path, key.maxPixelSize);
}

/// The results already fetched, least recently used first out, bounded by entries and by bytes. An entry may hold
/// no data: the item has no thumbnail, remembered so that the device is not asked again. Not thread-safe: its
/// queue owns it.
class ThumbnailCache final {
public:
    /// A limit below zero counts as zero.
    ThumbnailCache(qint64 capacity, qint64 byteLimit);

    /// Not cached (none), or the cached result (which may itself hold no data). A hit becomes the most recent.
    std::optional<std::optional<QByteArray>> value(const ThumbnailKey& key);
    /// Inserts or replaces the key's result as the most recent, then evicts the least recent entries until both
    /// bounds hold: an entry larger than the byte limit goes by its own store, after every other.
    void store(std::optional<QByteArray> bytes, const ThumbnailKey& key);
    void removeAll();

    qint64 count() const { return m_values.size(); }
    qint64 bytes() const { return m_bytes; }
    qint64 capacity() const { return m_capacity; }
    qint64 byteLimit() const { return m_byteLimit; }

private:
    qint64 m_capacity;
    qint64 m_byteLimit;
    QHash<ThumbnailKey, std::optional<QByteArray>> m_values;
    QList<ThumbnailKey> m_order;  // least recent first; bounded by the capacity, so moving a key is cheap enough
    qint64 m_bytes = 0;
};

}  // namespace qv::phonescore
