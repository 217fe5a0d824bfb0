#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

#include <QString>

namespace qv::explorer {

class FileSystemService;

/// A folder's measure: the sizes of everything below it that is not a folder walked into, and the counts.
struct FolderTally {
    /// A missing size counts as 0.
    qint64 bytes = 0;
    /// Entries not walked into: files, symbolic links of any kind, anything that is not a folder.
    qint64 files = 0;
    /// Folders below the root; the root itself is not counted.
    qint64 folders = 0;
    /// False when a folder below the root could not be listed (unreadable, or deeper than any path can reach):
    /// the totals then leave out what it holds, and are no folder's size.
    bool complete = true;

    bool operator==(const FolderTally&) const = default;
};

/// Measures a folder breadth first through the gateway, one listing per folder, reporting growing totals no
/// closer together than an interval. Links are never followed, and the walk stays on the root's volume: a folder
/// of another file system (/proc below "/") is counted and not entered. Blocking; belongs on the I/O pool.
class FolderSize final {
public:
    FolderSize() = delete;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    /// Called on the walking thread; not kept after the call.
    using Progress = std::function<void(const FolderTally&)>;

    static constexpr std::chrono::milliseconds defaultProgressInterval{100};
    /// How often, in entries of one listing, the stop token is read.
    static constexpr qint64 stopCheckEvery = 64;

    /// None when stopped or when the root cannot be read. A root that is no folder is measured at once, unreported.
    /// The last report, when there is one, equals the result.
    static std::optional<FolderTally> tally(const QString& root, const FileSystemService& fs,
                                            std::chrono::nanoseconds progressEvery, const Clock& clock,
                                            const Progress& progress, std::stop_token stop);
    /// With the steady clock and the default interval.
    static std::optional<FolderTally> tally(const QString& root, const FileSystemService& fs, const Progress& progress,
                                            std::stop_token stop);
    /// The byte total alone.
    static std::optional<qint64> calculate(const QString& root, const FileSystemService& fs,
                                           const std::function<void(qint64)>& progress, std::stop_token stop);
};

}  // namespace qv::explorer
