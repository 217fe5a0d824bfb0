#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include "ExplorerCore/DeviceUploadState.h"
#include "ExplorerCore/DriveCapacity.h"
#include "ExplorerCore/EmptyRemoval.h"
#include "ExplorerCore/FileAttributes.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/OperationError.h"
#include "ExplorerCore/Subfolders.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

/// What one folder holds, as a folder's size is measured.
struct FolderLevel {
    /// The sizes of the children that are not folders (links and special files too), saturated.
    qint64 bytes = 0;
    /// The children that are not folders.
    qint64 files = 0;
    /// The folders on this folder's own volume, to be measured in turn; never a link.
    QStringList folders;
    /// The folders of another volume (a mount inside the tree): counted, never entered.
    qint64 otherVolumeFolders = 0;
};

/// One child of a folder as a walk by name sees it. `name` is valid only during the call it is passed to.
struct BriefChild {
    QStringView name;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    bool isHidden = false;
};

/// Told by a copy, on the copying thread, what it has written as it goes: the bytes of each chunk, and each item
/// that is not a folder once it is whole. Called for every chunk and file, so it must cost next to nothing.
class CopyObserver {
public:
    virtual void written(qint64 bytes, qint64 items) = 0;
    /// Told when a file's bytes are all written and its close begins: a phone answers that close only once it has
    /// the file, which for a large file takes long.
    virtual void sending() {}

protected:
    ~CopyObserver() = default;
};

/// The one gateway through which the explorer reads and changes files and volumes. Every call is synchronous,
/// blocks, and belongs on the I/O pool (`qv::runIo`), never on the GUI thread; implementations are safe to call
/// from many threads at once. The stop token comes last; a call that sees it raised answers `Cancelled`. Paths
/// are absolute. Reading calls fail with a FileSystemError, changing calls with an OperationError; callers pass
/// what they get through `mapped` once more.
class FileSystemService {
public:
    virtual ~FileSystemService() = default;

    /// Every child of the folder, hidden ones flagged; a child that cannot be described is left out.
    virtual Expected<QList<FileEntry>, ReadFailure> contents(const QString& folder, std::stop_token stop) const = 0;
    virtual Expected<FileEntry, ReadFailure> entry(const QString& path, std::stop_token stop) const = 0;
    /// The children for a walk that looks at names only: each has its `id`, `name`, `displayName`, `isDirectory`,
    /// `isSymbolicLink` and `isHidden`, every other field its default. This default answers `contents`.
    virtual Expected<QList<FileEntry>, ReadFailure> briefContents(const QString& folder, std::stop_token stop) const;
    /// The children `briefContents` gives, one at a time in the listing's own order, for a walk that keeps few
    /// of them: no record and no path is made for a child that the visitor lets go. This default answers
    /// `briefContents`.
    virtual Expected<void, ReadFailure> visitBriefContents(const QString& folder, std::stop_token stop,
                                                           const std::function<void(const BriefChild&)>& visit) const;
    /// Which folders the folder holds, for a tree row that has not read it: cheap even for a folder of many files.
    /// This default answers from `visitBriefContents`.
    virtual Expected<Subfolders, ReadFailure> subfolders(const QString& folder, std::stop_token stop) const;
    /// The folder's measure for a folder size. This default answers from `contents` and `volumeIdentifier`.
    virtual Expected<FolderLevel, ReadFailure> folderLevel(const QString& folder, std::stop_token stop) const;
    /// The mounted volumes shown to the user, each as the record of its root folder.
    virtual QList<FileEntry> volumes(std::stop_token stop) const = 0;
    virtual QList<FileEntry> homeDirectories(std::stop_token stop) const = 0;
    virtual std::optional<qint64> freeSpace(const QString& path, std::stop_token stop) const = 0;
    virtual std::optional<DriveCapacity> volumeCapacity(const QString& path, std::stop_token stop) const;
    virtual bool isWritable(const QString& folder, std::stop_token stop) const;
    /// The first bytes of a file as text, none when they are not text.
    virtual Expected<std::optional<QString>, ReadFailure> readTextPrefix(const QString& path, qint64 maxBytes,
                                                                         std::stop_token stop) const;
    virtual Expected<QByteArray, ReadFailure> readTail(const QString& path, qint64 bytes, std::stop_token stop) const;
    virtual Expected<QByteArray, ReadFailure> readRange(const QString& path, qint64 offset, qint64 length,
                                                        std::stop_token stop) const;
    /// Equal texts for two items on one volume; none when unknown.
    virtual std::optional<QString> volumeIdentifier(const QString& path, std::stop_token stop) const = 0;
    /// A text naming the item itself, whatever its path; none when it cannot be found.
    virtual std::optional<QString> itemIdentity(const QString& path, std::stop_token stop) const;
    /// The item's size as `entry` gives it (none for a folder), for callers that need nothing else of it: an
    /// operation asks this of every item it touches.
    virtual Expected<std::optional<qint64>, ReadFailure> itemSize(const QString& path, std::stop_token stop) const;
    /// Whether the user may open the item: a folder read and entered (its items looked at), anything else read.
    /// This default only looks the item up.
    virtual Expected<void, ReadFailure> checkOpenable(const QString& path, std::stop_token stop) const;

    /// The destination must not exist; nothing is ever replaced.
    [[nodiscard]] virtual Expected<void, ChangeFailure> copyItem(const QString& source, const QString& destination,
                                                                 std::stop_token stop) const = 0;
    /// `copyItem`, telling `observer` what it writes while it writes. This default copies and tells nothing.
    [[nodiscard]] virtual Expected<void, ChangeFailure> copyItemObserved(const QString& source,
                                                                         const QString& destination,
                                                                         CopyObserver& observer,
                                                                         std::stop_token stop) const;
    [[nodiscard]] virtual Expected<void, ChangeFailure> moveItem(const QString& source, const QString& destination,
                                                                 std::stop_token stop) const = 0;
    /// Deletes for good, a folder with its contents. Once begun it runs to its end.
    [[nodiscard]] virtual Expected<void, OperationError> removeItem(const QString& path,
                                                                    std::stop_token stop) const = 0;
    /// Deletes an empty folder or an empty file for good, and only while it is empty: an item that holds
    /// something (a package always does) is left alone as `notEmpty`. The check and the removal are one step
    /// where the store allows it; this default checks, then removes.
    [[nodiscard]] virtual Expected<EmptyRemoval, ChangeFailure> removeIfEmpty(const QString& path,
                                                                              std::stop_token stop) const;
    /// Where the item landed inside the trash.
    [[nodiscard]] virtual Expected<QString, ChangeFailure> trashItem(const QString& path,
                                                                     std::stop_token stop) const = 0;
    [[nodiscard]] virtual Expected<void, ChangeFailure> createDirectory(const QString& path,
                                                                        std::stop_token stop) const = 0;
    [[nodiscard]] virtual Expected<void, ChangeFailure> createFile(const QString& path, std::stop_token stop) const = 0;
    [[nodiscard]] virtual Expected<void, ChangeFailure> write(const QByteArray& bytes, const QString& path,
                                                              std::stop_token stop) const = 0;
    virtual Expected<FileAttributes, ChangeFailure> attributes(const QString& path, std::stop_token stop) const;
    /// Whether a finished copy matches its source.
    virtual bool verify(const QString& source, const QString& destination, std::stop_token stop) const = 0;
    virtual DeviceUploadState deviceUploadState(const QString& path, std::stop_token stop) const;

    /// Whether a move that failed still arrived: the source is gone and the destination present. Both lookups
    /// run with a token of their own that is never raised, so stopping the caller cannot falsify the answer.
    bool moveLanded(const QString& source, const QString& destination) const;
};

}  // namespace qv::explorer
