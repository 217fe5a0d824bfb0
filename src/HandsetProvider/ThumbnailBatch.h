#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QSet>
#include <QString>

#include "HandsetProvider/FileProviderErrors.h"
#include "QuorvelleCore/Foundation/SerialExecutor.h"

namespace qv::handsetprovider {

/// What a thumbnail request hands back at once: its units (one per distinct item), those done, and the way to cancel
/// it. Thread-safe; the cancellation runs its handler at most once.
class ThumbnailProgress final {
public:
    explicit ThumbnailProgress(qint64 totalUnits) : m_total(totalUnits) {}

    qint64 totalUnitCount() const { return m_total; }
    qint64 completedUnitCount() const { return m_completed->load(); }
    /// The count of completed units, shared with the batch (which must not hold the progress: the progress's
    /// cancellation holds the batch).
    const std::shared_ptr<std::atomic<qint64>>& completedUnits() const { return m_completed; }

    void setCancellationHandler(std::function<void()> handler);
    void cancel();

private:
    const qint64 m_total;
    const std::shared_ptr<std::atomic<qint64>> m_completed = std::make_shared<std::atomic<qint64>>(0);
    std::mutex m_mutex;
    bool m_cancelled = false;
    std::function<void()> m_cancellation;
};

/// The bookkeeping of one thumbnail request, on a serial queue of its own: the items still open, the counts of the
/// answers, exactly one final answer and the cancellation the agent is told of. Every change and both handlers run
/// on the queue; queued work holds the batch, and the queue itself is let go on another thread, so the last reference
/// may be dropped anywhere.
class ThumbnailBatch final : public std::enable_shared_from_this<ThumbnailBatch> {
public:
    using PerThumbnail = std::function<void(const QString& identifier, std::optional<QByteArray> data,
                                            std::optional<ProviderError> error)>;
    using Completion = std::function<void(std::optional<qv::SuiteError> error)>;

    ThumbnailBatch(QList<QString> identifiers, qint64 maxPixelSize, const ThumbnailProgress& progress,
                   PerThumbnail perThumbnail, Completion completion);
    ~ThumbnailBatch();
    ThumbnailBatch(const ThumbnailBatch&) = delete;
    ThumbnailBatch& operator=(const ThumbnailBatch&) = delete;

    /// Records one item's answer; a second answer for an item, and any answer after the end, is dropped.
    void deliver(const QString& identifier, std::optional<QByteArray> data, std::optional<ProviderError> error);
    /// Gives the final answer of a request without items.
    void finishIfEmpty();
    /// Ends the request early with "user cancelled", then runs `notifyAgent`; nothing once it has ended.
    void cancel(std::function<void()> notifyAgent);

    /// Batches alive in the process, their queues not yet let go. For tests and shutdown, which wait for 0 before
    /// the global pool.
    static int alive();

    /// Blocks until the queued work has run. For tests and shutdown.
    void waitForIdle() { m_queue->waitForIdle(); }

private:
    void finish();

    QSet<QString> m_remaining;
    const qint64 m_total;
    const qint64 m_maxPixelSize;
    bool m_finished = false;
    qint64 m_delivered = 0;
    qint64 m_empty = 0;
    qint64 m_failed = 0;
    std::shared_ptr<std::atomic<qint64>> m_completedUnits;
    PerThumbnail m_perThumbnail;
    Completion m_completion;
    std::shared_ptr<qv::SerialExecutor> m_queue;
};

}  // namespace qv::handsetprovider
