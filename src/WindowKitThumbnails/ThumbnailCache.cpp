#include "WindowKitThumbnails/ThumbnailCache.h"

#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

ThumbnailCache::ThumbnailCache(double ttl, double staleTTL, qsizetype maxEntries, qint64 maxBytes)
    : m_ttl(ttl), m_staleTTL(staleTTL), m_maxEntries(maxEntries), m_maxBytes(maxBytes)
{
}

double ThumbnailCache::seconds(SteadyClock::time_point at)
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

void ThumbnailCache::store(const QImage& image, const WindowHandle& window, double at)
{
    if (!window.id)
        return;
    const quint32 id = *window.id;
    const std::lock_guard lock(m_mutex);
    remove(id);
    if (image.isNull())
        return;
    const qint64 bytes = image.sizeInBytes();
    m_order.append(id);
    m_entries.insert(id, Entry{image, at, window.ownerPID, bytes});
    m_totalBytes += bytes;
    while (m_entries.size() >= 2 && (m_entries.size() > m_maxEntries || m_totalBytes > m_maxBytes)
           && !m_order.isEmpty())
        remove(m_order.first());
}

QImage ThumbnailCache::fresh(const WindowHandle& window, double now)
{
    return image(window, now, m_ttl);
}

QImage ThumbnailCache::stale(const WindowHandle& window, double now)
{
    return image(window, now, m_staleTTL);
}

QImage ThumbnailCache::image(const WindowHandle& window, double now, double within)
{
    if (!window.id)
        return {};
    const quint32 id = *window.id;
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return {};
    if (it->ownerPID != window.ownerPID) {
        // The number now names another process's window: the old image must never stand for it.
        remove(id);
        return {};
    }
    const double age = now - it->storedAt;
    if (!(age <= within))
        return {};
    if (m_order.isEmpty() || m_order.last() != id) {
        m_order.removeAll(id);
        m_order.append(id);
    }
    return it->image;
}

void ThumbnailCache::invalidate(const WindowHandle& window)
{
    if (!window.id)
        return;
    const std::lock_guard lock(m_mutex);
    remove(*window.id);
}

void ThumbnailCache::invalidate(qint32 ownerPID)
{
    const std::lock_guard lock(m_mutex);
    const QList<quint32> ids = m_entries.keys();
    for (const quint32 id : ids) {
        if (m_entries.value(id).ownerPID == ownerPID)
            remove(id);
    }
}

void ThumbnailCache::clearAll()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_order.clear();
    m_totalBytes = 0;
}

qsizetype ThumbnailCache::count() const
{
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

qint64 ThumbnailCache::totalBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_totalBytes;
}

QList<quint32> ThumbnailCache::order() const
{
    const std::lock_guard lock(m_mutex);
    return m_order;
}

void ThumbnailCache::remove(quint32 id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    m_totalBytes -= it->bytes;
    m_entries.erase(it);
    m_order.removeAll(id);
}

}  // namespace qv::windowkit
