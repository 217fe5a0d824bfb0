#include "PhonesCore/ThumbnailCache.h"

#include <algorithm>

namespace qv::phonescore {

namespace {

qint64 thumbnailEntrySize(const std::optional<QByteArray>& bytes)
{
    return bytes ? qint64(bytes->size()) : 0;
}

}  // namespace

ThumbnailCache::ThumbnailCache(qint64 capacity, qint64 byteLimit)
    : m_capacity(std::max<qint64>(capacity, 0)), m_byteLimit(std::max<qint64>(byteLimit, 0))
{
}

std::optional<std::optional<QByteArray>> ThumbnailCache::value(const ThumbnailKey& key)
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    m_order.removeOne(key);
    m_order.append(key);
    return *found;
}

void ThumbnailCache::store(std::optional<QByteArray> bytes, const ThumbnailKey& key)
{
    if (const auto found = m_values.constFind(key); found != m_values.constEnd())
        m_bytes -= thumbnailEntrySize(*found);
    m_bytes += thumbnailEntrySize(bytes);
    m_values.insert(key, std::move(bytes));
    m_order.removeOne(key);
    m_order.append(key);
    while (m_values.size() > m_capacity || m_bytes > m_byteLimit) {
        if (m_order.isEmpty())
            break;
        const ThumbnailKey oldest = m_order.takeFirst();
        if (const auto found = m_values.constFind(oldest); found != m_values.constEnd()) {
            m_bytes -= thumbnailEntrySize(*found);
            m_values.erase(found);
        }
    }
}

void ThumbnailCache::removeAll()
{
    m_values.clear();
    m_order.clear();
    m_bytes = 0;
}

}  // namespace qv::phonescore
