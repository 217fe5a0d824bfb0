#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PlatformPaths.h"
#include "Platform/MountTable.h"

namespace qv::explorer {

/// The gateway to the disk on Linux. Keeps nothing between calls: every call reads the disk again. Paths are
/// texts made by `qv::FileNameCodec`, so names that are not UTF-8 survive the trip to the system and back. Each
/// call asserts that it is off the GUI thread and checks its stop token before and after its blocking work; a
/// value that arrives after the token was raised is dropped.
class DiskFileSystem : public FileSystemService {
public:
    /// Where the system's facts come from; `system()` for this process, tests build their own.
    struct Environment {
        PlatformPaths paths;
        QString mountInfo = QString::fromLatin1(platform::MountTable::kDefaultPath);
        /// Links named after file-system labels, pointing at their devices.
        QString labels = QStringLiteral("/dev/disk/by-label");
        /// The XDG Desktop, Documents, Downloads, Videos, Pictures and Music folders in this order, where set.
        QList<std::optional<QString>> userFolders;
        /// A copy checks its stop token between chunks of this size.
        qint64 copyChunkBytes = 8 << 20;
        /// Told after each chunk a copy wrote, for tests that stop a copy half-way.
        std::function<void()> chunkCopied;

        static Environment system();
    };

    DiskFileSystem();
    explicit DiskFileSystem(Environment environment);

    Expected<QList<FileEntry>, ReadFailure> contents(const QString& folder, std::stop_token stop) const override;
    /// From the directory's own entry types, without a lookup per child unless the file system gives no type.
    Expected<QList<FileEntry>, ReadFailure> briefContents(const QString& folder, std::stop_token stop) const override;
    /// Reads no name where the folder's link count says it holds no folder, on file systems that count them;
    /// else walks the names up to the first plain folder, looking a child up only where the listing gives no type.
    Expected<Subfolders, ReadFailure> subfolders(const QString& folder, std::stop_token stop) const override;
    /// As `briefContents`, with one text buffer for every plain ASCII name.
    Expected<void, ReadFailure> visitBriefContents(const QString& folder, std::stop_token stop,
                                                   const std::function<void(const BriefChild&)>& visit) const override;
    /// One `statx` a child through the folder's descriptor, nothing else read; a mount root or another device
    /// is another volume.
    Expected<FolderLevel, ReadFailure> folderLevel(const QString& folder, std::stop_token stop) const override;
    Expected<FileEntry, ReadFailure> entry(const QString& path, std::stop_token stop) const override;
    QList<FileEntry> volumes(std::stop_token stop) const override;
    QList<FileEntry> homeDirectories(std::stop_token stop) const override;
    std::optional<qint64> freeSpace(const QString& path, std::stop_token stop) const override;
    std::optional<DriveCapacity> volumeCapacity(const QString& path, std::stop_token stop) const override;
    bool isWritable(const QString& folder, std::stop_token stop) const override;
    Expected<std::optional<QString>, ReadFailure> readTextPrefix(const QString& path, qint64 maxBytes,
                                                                 std::stop_token stop) const override;
    Expected<QByteArray, ReadFailure> readTail(const QString& path, qint64 bytes, std::stop_token stop) const override;
    Expected<QByteArray, ReadFailure> readRange(const QString& path, qint64 offset, qint64 length,
                                                std::stop_token stop) const override;
    /// Device and mount id: two mounts of one file system differ, since a rename between them fails.
    std::optional<QString> volumeIdentifier(const QString& path, std::stop_token stop) const override;
    /// Device and inode of the item itself (a link is not followed).
    std::optional<QString> itemIdentity(const QString& path, std::stop_token stop) const override;
    /// One lookup of the item itself, without the description `entry` makes.
    Expected<std::optional<qint64>, ReadFailure> itemSize(const QString& path, std::stop_token stop) const override;
    Expected<void, ReadFailure> checkOpenable(const QString& path, std::stop_token stop) const override;
    /// Inside a phone's folder, from the mark the phones extension leaves on each file; an item that cannot be
    /// read is `failed`, never `done`, so that a move does not delete a source that never arrived.
    DeviceUploadState deviceUploadState(const QString& path, std::stop_token stop) const override;

    [[nodiscard]] Expected<void, ChangeFailure> copyItem(const QString& source, const QString& destination,
                                                         std::stop_token stop) const override;
    /// Tells the observer of each chunk and of each file, link or pipe once it is whole.
    [[nodiscard]] Expected<void, ChangeFailure> copyItemObserved(const QString& source, const QString& destination,
                                                                 CopyObserver& observer,
                                                                 std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> moveItem(const QString& source, const QString& destination,
                                                         std::stop_token stop) const override;
    [[nodiscard]] Expected<void, OperationError> removeItem(const QString& path, std::stop_token stop) const override;
    /// `rmdir` for a folder, which refuses a non-empty one by itself; a file is unlinked only while a descriptor
    /// opened without following links still shows it empty and the name still leads to it.
    [[nodiscard]] Expected<EmptyRemoval, ChangeFailure> removeIfEmpty(const QString& path,
                                                                      std::stop_token stop) const override;
    [[nodiscard]] Expected<QString, ChangeFailure> trashItem(const QString& path, std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> createDirectory(const QString& path,
                                                                std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> createFile(const QString& path, std::stop_token stop) const override;
    [[nodiscard]] Expected<void, ChangeFailure> write(const QByteArray& bytes, const QString& path,
                                                      std::stop_token stop) const override;
    Expected<FileAttributes, ChangeFailure> attributes(const QString& path, std::stop_token stop) const override;
    /// Links by their text, folders by the count and sizes of their first level, files by size and modification
    /// time within `modificationTolerance` of the destination's file system; files inside a phone, which keeps no
    /// date it is given, by size alone.
    bool verify(const QString& source, const QString& destination, std::stop_token stop) const override;

    /// FAT keeps times in 2-second steps: 2 s for "vfat" and "msdos", 1 s elsewhere.
    static std::chrono::nanoseconds modificationTolerance(const QString& fileSystemType);
    /// The "files" folder of the trash directory that holds the path directly, when it is one.
    static std::optional<QString> trashDirectoryOf(const QString& path);

    /// The attribute the phones extension sets on the files of its mount: "pending", "done" or "failed".
    static constexpr char uploadAttribute[] = "user.quorvelle.upload";
    static constexpr char tagsAttribute[] = "user.xdg.tags";
    /// The mount type of a phone's domain.
    static constexpr char phoneMountType[] = "fuse.quorvelle-phone";
    static constexpr char mountPointType[] = "inode/mount-point";

    /// EPERM and EACCES are `permissionDenied`, ENOENT `notFound`, ENOTDIR `notADirectory`, anything else
    /// `notFound`.
    static FileSystemError mapped(int error);
    /// A volume root that is not browsable lists as a folder; every other type stays.
    static std::optional<QString> listedContentType(const std::optional<QString>& type,
                                                    std::optional<bool> volumeIsBrowsable);
    /// The rows of a mount table shown as volumes, in table order; of two mounts on one point the later wins.
    static QList<platform::MountEntry> shownMounts(const QList<platform::MountEntry>& rows, const PlatformPaths& paths);
    static bool isNetworkMount(const platform::MountEntry& row);

private:
    Expected<void, ChangeFailure> copy(const QString& source, const QString& destination, CopyObserver* observer,
                                       std::stop_token stop) const;
    std::optional<QString> labelOf(const QString& source) const;
    // The trash directory (holding "files" and "info") for an item, made when missing; none when no trash can be
    // had. A volume's trash records paths relative to its top directory.
    std::optional<QString> trashFor(const QString& item, bool& relativePaths, QString& topDirectory) const;

    Environment m_environment;
};

}  // namespace qv::explorer
