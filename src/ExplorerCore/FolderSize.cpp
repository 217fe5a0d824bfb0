#include "ExplorerCore/FolderSize.h"

#include <QList>

#include "ExplorerCore/FileSystemService.h"

namespace qv::explorer {

std::optional<FolderTally> FolderSize::tally(const QString& root, const FileSystemService& fs,
                                             std::chrono::nanoseconds progressEvery, const Clock& clock,
                                             const Progress& progress, std::stop_token stop)
{
    if (stop.stop_requested())
        return std::nullopt;
    const auto rootEntry = fs.entry(root, stop);
    if (!rootEntry)
        return std::nullopt;
    if (!rootEntry->isDirectory)
        return FolderTally{std::max<qint64>(rootEntry->size.value_or(0), 0), 0, 0};

    // Folders of another volume are counted and not entered: measuring "/" would otherwise sum /proc, where one
    // file reports terabytes, and /sys.
    QList<QString> queue{rootEntry->id};
    FolderTally totals;
    std::optional<std::chrono::steady_clock::time_point> lastReportTime;
    std::optional<FolderTally> lastReported;
    const auto report = [&](std::chrono::steady_clock::time_point now) {
        lastReportTime = now;
        lastReported = totals;
        if (progress)
            progress(totals);
    };
    for (qsizetype position = 0; position < queue.size(); ++position) {
        if (stop.stop_requested())
            return std::nullopt;
        const QString folder = queue[position];
        auto level = fs.folderLevel(folder, stop);
        if (!level) {
            if (stop.stop_requested() || position == 0)
                return std::nullopt;
            totals.complete = false;
            continue;
        }
        if (stop.stop_requested())
            return std::nullopt;
        totals.files += level->files;
        totals.folders += level->folders.size() + level->otherVolumeFolders;
        // Sizes come from outside: a negative one would shrink the sum, a huge one must not wrap it.
        const qint64 size = std::max<qint64>(level->bytes, 0);
        totals.bytes = size > std::numeric_limits<qint64>::max() - totals.bytes ? std::numeric_limits<qint64>::max()
                                                                                : totals.bytes + size;
        queue.append(std::move(level->folders));
        const auto now = clock();
        if (!lastReportTime || now - *lastReportTime >= progressEvery)
            report(now);
    }
    if (!lastReported || *lastReported != totals)
        report(clock());
    return totals;
}

std::optional<FolderTally> FolderSize::tally(const QString& root, const FileSystemService& fs, const Progress& progress,
                                             std::stop_token stop)
{
    return tally(
        root, fs, defaultProgressInterval, [] { return std::chrono::steady_clock::now(); }, progress, std::move(stop));
}

std::optional<qint64> FolderSize::calculate(const QString& root, const FileSystemService& fs,
                                            const std::function<void(qint64)>& progress, std::stop_token stop)
{
    const auto result = tally(
        root, fs,
        [&progress](const FolderTally& t) {
            if (progress)
                progress(t.bytes);
        },
        std::move(stop));
    return result ? std::optional(result->bytes) : std::nullopt;
}

}  // namespace qv::explorer
