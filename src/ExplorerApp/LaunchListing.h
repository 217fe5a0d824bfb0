#pragma once

#include <memory>

#include <QFuture>
#include <QList>
#include <QString>

#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/FileSystemService.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorerapp {

/// The folder named at launch, read on the I/O pool while the window is still being built, so that the read and
/// the building overlap instead of following each other; the window's listing takes the read instead of reading the
/// folder again. The folder is watched from before the read begins: a change since then makes the read stale, and
/// the listing reads the folder itself as it would have.
class LaunchListing final {
public:
    using Result = Expected<QList<explorer::FileEntry>, explorer::ReadFailure>;

    /// Starts watching `folder`, then reading it through `fs`; nothing is read when the folder cannot be watched.
    LaunchListing(std::shared_ptr<const explorer::FileSystemService> fs, const QString& folder);
    ~LaunchListing();
    LaunchListing(const LaunchListing&) = delete;
    LaunchListing& operator=(const LaunchListing&) = delete;

    /// Whether a read is under way or done: false when the folder could not be watched.
    bool isReading() const { return m_watch >= 0; }
    const QString& folder() const { return m_folder; }
    const QFuture<Result>& future() const { return m_job.future(); }
    /// Nothing in the folder was created, removed, renamed or written since before the read began; false when that
    /// cannot be told.
    bool unchanged();

    /// Begins the program's one read at launch, replacing any earlier one.
    static void begin(std::shared_ptr<const explorer::FileSystemService> fs, const QString& folder);
    /// The read begun at launch when it is of `folder`; none otherwise. Every call gives the read up, so that it is
    /// taken at most once and not kept past the first listing.
    static std::unique_ptr<LaunchListing> take(const QString& folder);

private:
    QString m_folder;
    int m_watch = -1;
    bool m_changed = false;
    IoJob<Result> m_job;
};

}  // namespace qv::explorerapp
