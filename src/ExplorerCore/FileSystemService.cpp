#include "ExplorerCore/FileSystemService.h"

#include <algorithm>
#include <limits>

namespace qv::explorer {

Expected<QList<FileEntry>, ReadFailure> FileSystemService::briefContents(const QString& folder,
                                                                         std::stop_token stop) const
{
    return contents(folder, stop);
}

Expected<void, ReadFailure>
FileSystemService::visitBriefContents(const QString& folder, std::stop_token stop,
                                      const std::function<void(const BriefChild&)>& visit) const
{
    auto listing = briefContents(folder, stop);
    if (!listing)
        return Unexpected(listing.error());
    qint64 seen = 0;
    for (const FileEntry& entry : std::as_const(*listing)) {
        if ((++seen & 1023) == 0 && stop.stop_requested())
            return Unexpected(ReadFailure(Cancelled{}));
        visit(BriefChild{entry.name, entry.isDirectory, entry.isSymbolicLink, entry.isHidden});
    }
    return {};
}

Expected<Subfolders, ReadFailure> FileSystemService::subfolders(const QString& folder, std::stop_token stop) const
{
    Subfolders found;
    const auto walked = visitBriefContents(folder, stop, [&](const BriefChild& child) {
        if (child.isDirectory && !child.isSymbolicLink)
            found.add(folder, child.name, child.isHidden);
    });
    if (!walked)
        return Unexpected(walked.error());
    return found;
}

Expected<FolderLevel, ReadFailure> FileSystemService::folderLevel(const QString& folder, std::stop_token stop) const
{
    auto listing = contents(folder, stop);
    if (!listing)
        return Unexpected(listing.error());
    const std::optional<QString> own = volumeIdentifier(folder, stop);
    FolderLevel level;
    qint64 seen = 0;
    for (const FileEntry& entry : std::as_const(*listing)) {
        if ((++seen & 63) == 0 && stop.stop_requested())
            return Unexpected(ReadFailure(Cancelled{}));
        if (entry.isDirectory && !entry.isSymbolicLink) {
            const auto volume = own ? volumeIdentifier(entry.id, stop) : std::nullopt;
            if (!volume || *volume == *own)
                level.folders.append(entry.id);
            else
                ++level.otherVolumeFolders;
            continue;
        }
        ++level.files;
        // Sizes come from outside: a negative one would shrink the sum, a huge one must not wrap it.
        const qint64 size = std::max<qint64>(entry.size.value_or(0), 0);
        level.bytes = size > std::numeric_limits<qint64>::max() - level.bytes ? std::numeric_limits<qint64>::max()
                                                                              : level.bytes + size;
    }
    return level;
}

Expected<void, ChangeFailure> FileSystemService::copyItemObserved(const QString& source, const QString& destination,
                                                                  CopyObserver&, std::stop_token stop) const
{
    return copyItem(source, destination, stop);
}

std::optional<DriveCapacity> FileSystemService::volumeCapacity(const QString&, std::stop_token) const
{
    return std::nullopt;
}

bool FileSystemService::isWritable(const QString&, std::stop_token) const
{
    return true;
}

Expected<std::optional<QString>, ReadFailure> FileSystemService::readTextPrefix(const QString&, qint64,
                                                                                std::stop_token) const
{
    return std::optional<QString>();
}

Expected<QByteArray, ReadFailure> FileSystemService::readTail(const QString&, qint64, std::stop_token) const
{
    return QByteArray();
}

Expected<QByteArray, ReadFailure> FileSystemService::readRange(const QString&, qint64, qint64, std::stop_token) const
{
    return QByteArray();
}

std::optional<QString> FileSystemService::itemIdentity(const QString&, std::stop_token) const
{
    return std::nullopt;
}

Expected<std::optional<qint64>, ReadFailure> FileSystemService::itemSize(const QString& path,
                                                                         std::stop_token stop) const
{
    auto e = entry(path, stop);
    if (!e)
        return Unexpected(std::move(e.error()));
    return e->size;
}

Expected<void, ReadFailure> FileSystemService::checkOpenable(const QString& path, std::stop_token stop) const
{
    auto e = entry(path, stop);
    if (!e)
        return Unexpected(std::move(e.error()));
    return {};
}

Expected<FileAttributes, ChangeFailure> FileSystemService::attributes(const QString&, std::stop_token) const
{
    return FileAttributes{};
}

DeviceUploadState FileSystemService::deviceUploadState(const QString&, std::stop_token) const
{
    return DeviceUploadState::notApplicable;
}

Expected<EmptyRemoval, ChangeFailure> FileSystemService::removeIfEmpty(const QString& path, std::stop_token stop) const
{
    const auto item = entry(path, stop);
    if (!item) {
        if (std::holds_alternative<Cancelled>(item.error()))
            return Unexpected(ChangeFailure(Cancelled{}));
        return Unexpected(ChangeFailure(mapped(item.error())));
    }
    if (item->isPackage)
        return EmptyRemoval::notEmpty;
    if (item->isDirectory) {
        const auto listed = contents(path, stop);
        if (!listed || !listed->isEmpty())
            return EmptyRemoval::notEmpty;
    } else if (item->size != 0) {
        return EmptyRemoval::notEmpty;
    }
    if (const auto removed = removeItem(path, stop); !removed)
        return Unexpected(ChangeFailure(removed.error()));
    return EmptyRemoval::removed;
}

bool FileSystemService::moveLanded(const QString& source, const QString& destination) const
{
    if (entry(source, std::stop_token{}).has_value())
        return false;
    return entry(destination, std::stop_token{}).has_value();
}

}  // namespace qv::explorer
