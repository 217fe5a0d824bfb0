#pragma once

#include <memory>

#include <QFuture>
#include <QImage>
#include <QObject>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {

class ThumbnailGenerating;

/// Content thumbnails of entries for the views, cached, bounded by entry count and by pixel bytes (bytes per line
/// × height of each image; a missing thumbnail is cached too and costs nothing). At most `maxConcurrentGenerations`
/// generator calls run at once on the I/O pool; the rest queue, and a freed slot goes to the newest one. Requests
/// for one file, modification date and size share one generation. A request is a future the caller may cancel:
/// once every request of a generation is cancelled the generation is dropped (never started when it still
/// queued, asked to stop when it runs), and a cancelled request caches nothing. `clear()` empties the cache and
/// drops every generation; what a dropped generation still produces reaches its requests but is never cached.
/// The cache always keeps its newest entry, whatever it costs.
///
/// Requests, `clear()` and the destructor come from the store's thread, whose event loop carries cancellations;
/// generations end on pool threads. The tables sit behind one mutex, never held while calling out.
class ThumbnailStore final : public QObject {
public:
    /// `limit` and `maxBytes` are kept as given (zero or below keeps only the newest entry); fewer than one
    /// concurrent generation means one.
    ThumbnailStore(std::shared_ptr<ThumbnailGenerating> generator, int limit, qint64 maxBytes,
                   int maxConcurrentGenerations, QObject* parent = nullptr);
    ~ThumbnailStore() override;

    /// The entry's thumbnail fitting `size` points, from the cache or a (shared) generation; a null image when the
    /// generator has none. The key is the entry's path, its modification date and the size exactly as given; a
    /// size that is not a finite number above 0 has no thumbnail and asks nobody.
    QFuture<QImage> request(const FileEntry& entry, double size);
    void clear();

    /// Generator calls running now.
    int runningGenerations() const;
    /// Generations waiting for a slot.
    int waitingGenerations() const;
    /// Cached entries.
    int count() const;
    /// Their cost in bytes.
    qint64 bytes() const;

private:
    struct State;
    struct Generation;

    void abandon(const std::shared_ptr<Generation>& generation);

    std::shared_ptr<State> m_state;
};

}  // namespace qv::explorer
