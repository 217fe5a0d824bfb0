#include "QuorvelleCore/Documents/FileStamp.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

#include <sys/stat.h>

#include <QFile>

namespace qv {

std::optional<FileStamp> FileStamp::read(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(qv::FileNameCodec::encode(path).constData(), &st) != 0)
        return std::nullopt;
    const auto modified = WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return FileStamp{modified, S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size)};
}

bool FileStamp::hasChanged(const std::optional<FileStamp>& recorded, const std::optional<FileStamp>& current)
{
    if (!recorded || !current)
        return false;
    return recorded->modificationDate != current->modificationDate || recorded->size != current->size;
}

std::optional<FileStamp> FileStamp::baseline(WallClock::time_point draftUpdatedAt,
                                             const std::optional<FileStamp>& current)
{
    if (!current)
        return std::nullopt;
    if (current->modificationDate > draftUpdatedAt + std::chrono::seconds(1))
        return FileStamp{draftUpdatedAt, -1};
    return current;
}

}  // namespace qv
