#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

#include <QByteArray>
#include <QFuture>
#include <QString>

#include "PhonesCore/PhoneError.h"
#include "PhonesCore/ThumbnailCache.h"
#include "QuorvelleCore/Foundation/Cancelled.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phonescore {

/// Why a thumbnail request got no answer: the fetch's error, `busy` when newer requests pushed it out of the
/// waiting list, or `Cancelled` when its request was called off.
using ThumbnailFailure = std::variant<PhoneError, Cancelled>;
/// The thumbnail's bytes, or none when the item has none.
using ThumbnailAnswer = Expected<std::optional<QByteArray>, ThumbnailFailure>;

/// One phone's thumbnail requests: answered from the cache when it can, else queued and fetched one at a time,
/// newest first, on the I/O pool. When too many wait, the oldest waiting request fails with `busy`. Requests are
/// called off by the identifier their caller gave; an invalidation empties the cache and keeps the result of a
/// fetch then under way from being stored (its caller still gets it).
///
/// Thread-safe: the quick state sits behind one mutex, never held while a fetch or a future's continuation runs.
/// A fetch under way keeps the queue's state alive; destroying the queue calls every waiting request off and asks
/// the running fetch to stop.
class ThumbnailQueue final {
public:
    static constexpr qint64 defaultMaxPending = 128;

    using Fetch =
        std::function<Expected<std::optional<QByteArray>, PhoneError>(const ThumbnailKey& key, std::stop_token stop)>;
    /// Runs a fetch job: the I/O pool unless given (tests pass one of their own).
    using Runner = std::function<void(std::function<void()> job)>;

    /// `maxPending` below 1 counts as 1.
    ThumbnailQueue(qint64 maxPending, ThumbnailCache cache, Fetch fetch, Runner runner = {});
    ~ThumbnailQueue();
    ThumbnailQueue(const ThumbnailQueue&) = delete;
    ThumbnailQueue& operator=(const ThumbnailQueue&) = delete;

    /// Resolves exactly once. A cache hit resolves at once and leaves the waiting list alone, even a full one.
    QFuture<ThumbnailAnswer> thumbnail(const ThumbnailKey& key, const QString& request);
    /// Fails the waiting requests of `request` with `Cancelled`, in their order; the others keep theirs, and a
    /// fetch under way completes and is cached.
    void cancel(const QString& request);
    /// Empties the cache; waiting requests stay and are fetched anew.
    void invalidate();

    qint64 pendingCount() const;
    qint64 cachedCount() const;
    qint64 maxPending() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace qv::phonescore
