#include "HandsetProvider/ContentCache.h"

#include <algorithm>

#include <unistd.h>

#include "Platform/FileNameCodec.h"

namespace qv::handsetprovider {

namespace {

void removeAll(const std::vector<QString>& files)
{
    for (const QString& file : files)
        ::unlink(FileNameCodec::encode(file).constData());
}

}  // namespace

ContentCache::ContentCache(qint64 budget) : m_budget(budget) {}

std::optional<QString> ContentCache::pin(const QString& identifier, const QByteArray& version)
{
    const std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries) {
        if (!entry.stale && entry.identifier == identifier && entry.version == version) {
            ++entry.pins;
            entry.used = ++m_clock;
            return entry.file;
        }
    }
    return std::nullopt;
}

void ContentCache::insertPinned(const QString& identifier, const QByteArray& version, const QString& file, qint64 size)
{
    std::vector<QString> doomed;
    {
        const std::lock_guard lock(m_mutex);
        for (Entry& entry : m_entries) {
            if (entry.identifier == identifier)
                entry.stale = true;
        }
        m_entries.push_back(Entry{identifier, version, file, std::max<qint64>(size, 0), 1, ++m_clock, false});
        evictLocked(doomed);
    }
    removeAll(doomed);
}

void ContentCache::unpin(const QString& file)
{
    std::vector<QString> doomed;
    {
        const std::lock_guard lock(m_mutex);
        for (Entry& entry : m_entries) {
            if (entry.file == file && entry.pins > 0)
                --entry.pins;
        }
        evictLocked(doomed);
    }
    removeAll(doomed);
}

qint64 ContentCache::heldBytes() const
{
    const std::lock_guard lock(m_mutex);
    qint64 total = 0;
    for (const Entry& entry : m_entries)
        total += entry.size;
    return total;
}

void ContentCache::evictLocked(std::vector<QString>& doomed)
{
    const auto drop = [&](auto it) {
        doomed.push_back(it->file);
        return m_entries.erase(it);
    };
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->stale && it->pins == 0 ? drop(it) : std::next(it);
    qint64 total = 0;
    for (const Entry& entry : m_entries)
        total += entry.size;
    while (total > m_budget) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->pins == 0 && (oldest == m_entries.end() || it->used < oldest->used))
                oldest = it;
        }
        if (oldest == m_entries.end())
            break;
        total -= oldest->size;
        drop(oldest);
    }
}

}  // namespace qv::handsetprovider
