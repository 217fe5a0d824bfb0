#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include "ExplorerCore/FileSystemService.h"

namespace qv::explorer {

/// The in-memory file system the explorer's logic is tested against: a table of entries keyed by normalized path,
/// optional texts and bytes per path, volumes, capacities, attributes and scripted upload states, with chosen
/// calls slowed down or made to fail. Contents belong to paths, not entries: copies, moves and removals leave them
/// where they are. One mutex guards everything and is never held across a wait or while `onEntry` runs; waits are
/// on the steady clock and end early when the caller's token is raised.
class FakeFileSystem final : public FileSystemService {
public:
    using Duration = std::chrono::nanoseconds;

    FakeFileSystem() = default;

    /// Inserts the missing ancestors as folders, then the entry, replacing one at that path but not its children.
    void add(const QString& path, bool isDirectory, qint64 size = 0, bool hidden = false, bool isPackage = false,
             std::optional<QString> name = std::nullopt, std::optional<QString> displayName = std::nullopt);

    /// Waited before listing, copying and trashing; a stop during it ends the call with `Cancelled`.
    Duration delay() const;
    void setDelay(Duration delay);
    /// Waited before `volumes` and `volumeCapacity`; a stop during it only ends the wait.
    Duration capacityDelay() const;
    void setCapacityDelay(Duration delay);
    std::optional<qint64> availableCapacity() const;
    void setAvailableCapacity(std::optional<qint64> bytes);
    QStringList volumePaths() const;
    void setVolumePaths(const QStringList& paths);
    QStringList homePaths() const;
    void setHomePaths(const QStringList& paths);
    /// Called at the start of every `entry`, outside the lock, so it may call back into this instance.
    void setOnEntry(std::function<void()> hook);
    /// Called at the start of every `removeIfEmpty`, outside the lock: what it adds lands between a caller's own
    /// emptiness test and the removal.
    void setBeforeRemoveIfEmpty(std::function<void()> hook);
    /// Called with the source after every successful `copyItem`, outside the lock.
    void setOnCopied(std::function<void(const QString& source)> hook);
    /// From now on `copyItemObserved` tells its observer what a copy on disk tells of one file: its bytes, its
    /// close (`sending`) and, once copied, the item. Off by default: the observer hears nothing.
    void setObservesCopies(bool observes);

    /// Replaces the pair of this prefix and appends it; the longest matching prefix names a path's volume.
    void setVolume(const QString& identifier, const QString& prefix);
    void setCapacity(std::optional<DriveCapacity> capacity, const QString& path);
    void setAttributes(const FileAttributes& attributes, const QString& path);
    /// Each call of `deviceUploadState` takes the first state; the last one repeats.
    void setDeviceUploadStates(const QList<DeviceUploadState>& states, const QString& path);
    /// Stores the text and rebuilds an entry at the path: size from `reportedSize` or the UTF-8 byte count, and
    /// "text/plain" when the entry had no content type.
    void setText(const QString& text, const QString& path, std::optional<qint64> reportedSize = std::nullopt);
    void setData(const QByteArray& bytes, const QString& path);

    void failCopy(const QString& source, OperationError error);
    /// A move from this source fails with `error`; with `afterMoving` the item has moved all the same.
    void failMove(const QString& source, OperationError error, bool afterMoving = false);
    void failTrash(const QString& path, OperationError error);
    void failRemove(const QString& path, OperationError error);
    void failEnumerate(const QString& folder, FileSystemError error);
    /// A copy from this source finds a file of `size` bytes put at its destination, then fails.
    void occupyDestinationDuringCopy(const QString& source, qint64 size);
    /// A copy from this source leaves only its top item and runs out of space.
    void failCopyMidway(const QString& source);
    void corruptVerification(const QString& source);

    /// The paths given to successful trash and removal calls, as given, in call order.
    QStringList trashed() const;
    QStringList permanentlyRemoved() const;
    bool exists(const QString& path) const;
    std::optional<qint64> size(const QString& path) const;

    Expected<QList<FileEntry>, ReadFailure> contents(const QString& folder, std::stop_token stop) const override;
    Expected<FileEntry, ReadFailure> entry(const QString& path, std::stop_token stop) const override;
    QList<FileEntry> volumes(std::stop_token stop) const override;
    QList<FileEntry> homeDirectories(std::stop_token stop) const override;
    std::optional<qint64> freeSpace(const QString& path, std::stop_token stop) const override;
    std::optional<DriveCapacity> volumeCapacity(const QString& path, std::stop_token stop) const override;
    Expected<std::optional<QString>, ReadFailure> readTextPrefix(const QString& path, qint64 maxBytes,
                                                                 std::stop_token stop) const override;
    Expected<QByteArray, ReadFailure> readTail(const QString& path, qint64 bytes, std::stop_token stop) const override;
    Expected<QByteArray, ReadFailure> readRange(const QString& path, qint64 offset, qint64 length,
                                                std::stop_token stop) const override;
    std::optional<QString> volumeIdentifier(const QString& path, std::stop_token stop) const override;
    std::optional<QString> itemIdentity(const QString& path, std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> copyItem(const QString& source, const QString& destination,
                                                         std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> copyItemObserved(const QString& source, const QString& destination,
                                                                 CopyObserver& observer,
                                                                 std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> moveItem(const QString& source, const QString& destination,
                                                         std::stop_token stop) const override;
    [[nodiscard]] Expected<void, OperationError> removeItem(const QString& path, std::stop_token stop) const override;
    /// The test and the removal under one hold of the lock.
    [[nodiscard]] Expected<EmptyRemoval, ChangeFailure> removeIfEmpty(const QString& path,
                                                                      std::stop_token stop) const override;
    [[nodiscard]] Expected<QString, ChangeFailure> trashItem(const QString& path, std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> createDirectory(const QString& path,
                                                                std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> createFile(const QString& path, std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> write(const QByteArray& bytes, const QString& path,
                                                      std::stop_token stop) const override;
    Expected<FileAttributes, ChangeFailure> attributes(const QString& path, std::stop_token stop) const override;
    bool verify(const QString& source, const QString& destination, std::stop_token stop) const override;
    DeviceUploadState deviceUploadState(const QString& path, std::stop_token stop) const override;

private:
    struct VolumePrefix {
        QString prefix;
        QString identifier;
    };

    Expected<void, ChangeFailure> copyWithoutHook(const QString& source, const QString& destination,
                                                  std::stop_token stop) const;
    void insertAncestors(const QString& path) const;
    void moveSubtree(const QString& source, const QString& destination) const;
    QString freeTrashPath(const QString& leaf) const;
    // The entries at `paths` that exist; the caller holds the lock.
    QList<FileEntry> entriesAt(const QStringList& paths) const;
    // The blob stored for an existing path, empty when none was set.
    Expected<QByteArray, ReadFailure> blobOf(const QString& path, std::stop_token stop) const;
    // Waits the set delay; false when the token stopped the call before or during it.
    bool delayed(std::stop_token stop) const;
    // A hook is copied under the lock and run outside it, so that it may call back in.
    template <class Hook>
    Hook hookOf(const Hook& hook) const
    {
        const std::lock_guard lock(m_mutex);
        return hook;
    }
    Expected<void, ChangeFailure> create(const QString& path, bool isDirectory, std::optional<qint64> size,
                                         std::stop_token stop) const;

    // The gateway's calls are const; the in-memory table changes under them all the same.
    mutable std::mutex m_mutex;
    mutable QHash<QString, FileEntry> m_entries;
    Duration m_delay{0};
    QStringList m_volumePaths;
    QStringList m_homePaths;
    std::optional<qint64> m_availableCapacity;
    QHash<QString, DriveCapacity> m_capacities;
    Duration m_capacityDelay{0};
    QList<VolumePrefix> m_volumesByPrefix;
    QHash<QString, OperationError> m_copyFailures;
    QSet<QString> m_midwayFailures;
    QSet<QString> m_corruptedVerifications;
    QHash<QString, FileSystemError> m_enumerateFailures;
    QHash<QString, QString> m_texts;
    QHash<QString, QByteArray> m_blobs;
    mutable QStringList m_trashed;
    QHash<QString, OperationError> m_trashFailures;
    QHash<QString, OperationError> m_removeFailures;
    QHash<QString, qint64> m_occupiedDestinations;
    QHash<QString, FileAttributes> m_attributes;
    mutable QStringList m_removed;
    std::function<void()> m_onEntry;
    std::function<void(const QString&)> m_onCopied;
    bool m_observesCopies = false;
    std::function<void()> m_beforeRemoveIfEmpty;
    struct MoveFailure {
        OperationError error;
        bool afterMoving = false;
    };
    QHash<QString, MoveFailure> m_moveFailures;
    mutable QHash<QString, QList<DeviceUploadState>> m_uploadStates;
};

}  // namespace qv::explorer
