#pragma once

#include <mutex>

#include <QHash>
#include <QImage>
#include <QList>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::windowkit {

struct WindowHandle;

/// The last image captured of each window, by window number, so that a panel of previews shows something at once
/// and captures again only what is out of date. Bounded by a number of entries and of bytes (bytes per line times
/// height, so the real stride counts); the least recently used entry goes first, where a store and a successful
/// read both count as use. A store never evicts the entry it just made: one image larger than every bound stays
/// alone.
///
/// Times are seconds on one steady clock (`seconds`), passed by the caller; every store and read of one cache must
/// use the same clock. An entry is `fresh` up to `ttl` seconds old and `stale` up to `staleTTL`; a NaN age is never
/// within a limit and a negative one always is. A read that finds an entry too old changes nothing.
///
/// A handle without a number is ignored by every operation. X11 reuses window numbers: an entry keeps its owner's
/// pid, and a read whose handle names another pid misses and removes that entry.
///
/// Thread-safe; the lock is held only around the tables.
class ThumbnailCache final {
public:
    /// 96 MiB.
    static constexpr qint64 defaultMaxBytes = 100'663'296;

    ThumbnailCache(double ttl, double staleTTL, qsizetype maxEntries, qint64 maxBytes);
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    /// The cache's time of a steady-clock instant.
    static double seconds(SteadyClock::time_point at);

    /// Records the window's image, replacing any older one; a null image removes the window's entry.
    void store(const QImage& image, const WindowHandle& window, double at);
    /// The image if it is at most `ttl` old at `now`, else a null image.
    QImage fresh(const WindowHandle& window, double now);
    /// The image if it is at most `staleTTL` old at `now`, else a null image.
    QImage stale(const WindowHandle& window, double now);
    void invalidate(const WindowHandle& window);
    /// Removes every entry of that process.
    void invalidate(qint32 ownerPID);
    void clearAll();

    qsizetype count() const;
    qint64 totalBytes() const;
    /// Window numbers from least to most recently used.
    QList<quint32> order() const;

private:
    struct Entry {
        QImage image;
        double storedAt = 0;
        qint32 ownerPID = 0;
        qint64 bytes = 0;
    };

    QImage image(const WindowHandle& window, double now, double within);
    void remove(quint32 id);

    const double m_ttl;
    const double m_staleTTL;
    const qsizetype m_maxEntries;
    const qint64 m_maxBytes;
    mutable std::mutex m_mutex;
    QHash<quint32, Entry> m_entries;
    QList<quint32> m_order;
    qint64 m_totalBytes = 0;
};

}  // namespace qv::windowkit
