#pragma once

// The progress of one copy or move run (CopyMoveProgress.cpp): what each source counts, the count of what its
// folders hold (made beside the copy, so that counting costs the copy nothing), and the reports told as files are
// written. Internal to ExplorerCore.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QList>
#include <QStringList>

#include "ExplorerCore/FileOperation.h"
#include "ExplorerCore/FileSystemService.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer::copyprogress {

/// What one source counts: files (at least 1) and bytes.
struct Share {
    qint64 items = 1;
    qint64 bytes = 0;
};

/// Starts `work` beside the run; it may still be running when the run ends, until it sees its stop.
using Launch = std::function<void(std::function<void()> work)>;

/// The files and bytes below the folders a run writes, counted with `FolderSize` by work of its own. Shared between
/// the run and that work; the run reads it without waiting.
class FolderCensus final {
public:
    /// `folders`: per source, the folder to count, or an empty text for a source that keeps its share.
    static std::shared_ptr<FolderCensus> start(std::shared_ptr<const FileSystemService> fs, QStringList folders,
                                               QList<Share> shares, const Launch& launch);
    ~FolderCensus();

    /// Every source's share once the count is in; none before, and none when it was stopped.
    const QList<Share>* result() const;

private:
    std::stop_source m_stop;
    std::atomic<bool> m_done = false;
    QList<Share> m_shares;
};

/// Tells the run's progress: two reports an item, and in between what the copy writes, no closer together than
/// `interval`. An item never shows more than its share, nor done before it has ended. Until the census is in, each
/// source counts as one item of its own size; from then on, as the census says. On the run's thread only.
class CopyProgress final : public CopyObserver {
public:
    /// `toDevice`: the run writes into a phone, whose answer to each file's close is told as sending to it.
    CopyProgress(const ProgressCallback& progress, SteadyNow now, std::chrono::nanoseconds interval,
                 QList<Share> shares, std::shared_ptr<FolderCensus> census, bool toDevice = false);

    void begin(qsizetype index, const QString& name);
    void end(bool succeeded);
    void written(qint64 bytes, qint64 items) override;
    /// Into a phone, told at once: the wait for the phone's answer may be long, and the bytes are all written.
    void sending() override;

private:
    void adoptCensus();
    void tell(qint64 itemsWithin, qint64 bytesWithin, bool sendingToDevice = false);

    const ProgressCallback& m_progress;
    SteadyNow m_now;
    std::chrono::nanoseconds m_interval;
    QList<Share> m_shares;
    std::shared_ptr<FolderCensus> m_census;
    QList<bool> m_succeeded;
    qint64 m_totalItems = 0;
    qint64 m_totalBytes = 0;
    qint64 m_doneItems = 0;
    qint64 m_doneBytes = 0;
    qsizetype m_index = 0;
    QString m_name;
    qint64 m_items = 0;
    qint64 m_bytes = 0;
    SteadyClock::time_point m_last;
    bool m_toDevice = false;
};

}  // namespace qv::explorer::copyprogress
