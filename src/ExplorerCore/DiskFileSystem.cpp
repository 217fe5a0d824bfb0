#include "ExplorerCore/DiskFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include "ExplorerCore/DirectoryStream.h"
#include "ExplorerCore/DiskFileSystemSupport.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameMimeTypes.h"
#include "ExplorerCore/NameWalkRules.h"
#include "ExplorerCore/NativePath.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/StandardFolderName.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FreshPages.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace {

using platform::MountEntry;
using platform::MountTable;

// Seconds beyond what nanoseconds in 64 bits hold are cut, so no time point overflows.
WallClock::time_point toTime(const struct statx_timestamp& t)
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1'000'000'000 - 1;
    const qint64 seconds = std::clamp<qint64>(t.tv_sec, -limit, limit);
    const qint64 nanos = std::min<quint32>(t.tv_nsec, 999'999'999);
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(std::chrono::seconds(seconds)
                                                                                 + std::chrono::nanoseconds(nanos)));
}

quint64 deviceOf(const struct statx& st)
{
    return makedev(st.stx_dev_major, st.stx_dev_minor);
}

// statfs magic numbers of network file systems.
constexpr std::array<quint64, 9> kNetworkMagics{
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x00C36400,  // Ceph
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x73757245,  // Coda
    0x01021997,  // 9P
};
constexpr quint64 kFuseMagic = 0x65735546;

// Whether items on one device lie on a local volume; computed once per device for a listing.
class Locality {
public:
    explicit Locality(const QString& mountInfo) : m_mountInfo(mountInfo) {}

    // `statfsPath()` gives a path on the device; asked for only on the device's first item.
    template <class Path>
    bool isLocal(quint64 device, Path&& statfsPath)
    {
        if (const auto it = m_byDevice.constFind(device); it != m_byDevice.constEnd())
            return *it;
        const bool local = compute(device, statfsPath());
        m_byDevice.insert(device, local);
        return local;
    }

private:
    bool compute(quint64 device, const QByteArray& path)
    {
        struct statfs fs {};
        if (::statfs(path.constData(), &fs) != 0)
            return true;  // a volume that does not say counts as local
        const auto magic = quint64(quint32(fs.f_type));
        if (std::find(kNetworkMagics.begin(), kNetworkMagics.end(), magic) != kNetworkMagics.end())
            return false;
        if (magic != kFuseMagic)
            return true;
        if (!m_mounts)
            m_mounts = MountTable::read(m_mountInfo).value_or(QList<MountEntry>{});
        for (auto it = m_mounts->crbegin(); it != m_mounts->crend(); ++it)
            if (it->device == device)
                return !isFuseNetworkSubtype(it->subtype);
        return true;
    }

    QString m_mountInfo;
    QHash<quint64, bool> m_byDevice;
    std::optional<QList<MountEntry>> m_mounts;
};

// ---------------------------------------------------------------------------------------------------------------
// Entries

// The kernel's getxattrat (Linux 6.13), which the C library does not wrap yet: the number is the same on every
// architecture.
constexpr long kGetxattratCall = 464;

struct XattrArguments {
    quint64 value;
    quint32 size;
    quint32 flags;
};

// The item's tags; `name` is its name in the folder open at `dirfd`, `fullPath()` its whole path. Read through the
// open folder where the kernel can, so that the path is not walked again for each item.
template <class FullPath>
QStringList tagsOf(int dirfd, const char* name, FullPath&& fullPath)
{
    char buffer[4096];
    ssize_t n = -1;
    static std::atomic<bool> atUnsupported{false};
    if (dirfd != AT_FDCWD && !atUnsupported.load(std::memory_order_relaxed)) {
        XattrArguments arguments{quint64(reinterpret_cast<quintptr>(buffer)), quint32(sizeof buffer), 0};
        n = ::syscall(kGetxattratCall, dirfd, name, AT_SYMLINK_NOFOLLOW, DiskFileSystem::tagsAttribute, &arguments,
                      sizeof arguments);
        // A kernel before it says ENOSYS; a sandbox's filter of unknown calls may say EPERM.
        if (n < 0 && (errno == ENOSYS || errno == EPERM))
            atUnsupported.store(true, std::memory_order_relaxed);
        else if (n <= 0)
            return {};
    }
    if (n < 0)
        n = ::lgetxattr(fullPath().constData(), DiskFileSystem::tagsAttribute, buffer, sizeof buffer);
    if (n <= 0)
        return {};
    QStringList tags;
    for (const QByteArray& part : QByteArray(buffer, n).split(',')) {
        const QString tag = QString::fromUtf8(part).trimmed();
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

QString contentTypeOf(const struct statx& st, const QString& shownName)
{
    const mode_t mode = st.stx_mode;
    if (S_ISDIR(mode)) {
        const bool mountRoot =
            (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return mountRoot ? QString::fromLatin1(DiskFileSystem::mountPointType) : QStringLiteral("inode/directory");
    }
    if (S_ISLNK(mode))
        return QStringLiteral("inode/symlink");
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    return NameMimeTypes::typeOf(shownName);
}

// The name as shown: most names have no escaped byte (U+DC80..U+DCFF), and their shown name shares the name's
// text instead of copying it.
QString shownName(const QString& leaf)
{
    const bool escaped =
        std::any_of(leaf.begin(), leaf.end(), [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; });
    return escaped ? FileNameCodec::displayed(leaf) : leaf;
}

// What one listing or lookup shares between its items.
struct Describer {
    const PlatformPaths& paths;
    Locality locality;
    QSet<QByteArray> hidden;

    // The item `name` in the open folder `dirfd`, whose native path is `folder`; `id` is where it is shown and
    // `leaf` its last part.
    Expected<FileEntry, int> describe(int dirfd, const QByteArray& folder, const QByteArray& name, QString id,
                                      QString leaf)
    {
        struct statx st {};
        // The whole path only where a call needs it: the item is reached through the open folder.
        QByteArray full;
        const auto fullPath = [&]() -> const QByteArray& {
            if (full.isNull())
                full = childPath(folder, name);
            return full;
        };
        if (!statxAt(dirfd, dirfd == AT_FDCWD ? fullPath().constData() : name.constData(), st))
            return Unexpected(errno);
        const bool isLink = S_ISLNK(st.stx_mode);
        const bool isDirectory = S_ISDIR(st.stx_mode);

        FileEntry e;
        e.displayName = shownName(leaf);
        e.contentType = DiskFileSystem::listedContentType(contentTypeOf(st, e.displayName), true);
        if (isDirectory)
            if (const auto title =
                    StandardFolderName::override(id, paths.desktop(), paths.trashFiles(), paths.movies()))
                e.displayName = *title;
        e.id = std::move(id);
        e.name = std::move(leaf);
        e.isDirectory = isDirectory;
        e.isHidden = name.startsWith('.') || hidden.contains(name);
        e.isSymbolicLink = isLink;
        if (!isDirectory)
            e.size = qint64(std::min<quint64>(st.stx_size, quint64(std::numeric_limits<qint64>::max())));
        // Some file systems flag a birth time they do not keep and give 0.
        if ((st.stx_mask & STATX_BTIME) && (st.stx_btime.tv_sec != 0 || st.stx_btime.tv_nsec != 0))
            e.created = toTime(st.stx_btime);
        if (st.stx_mask & STATX_MTIME)
            e.modified = toTime(st.stx_mtime);
        // A link lies in its folder's file system; statfs would follow it.
        e.isOnLocalVolume = locality.isLocal(
            deviceOf(st), [&] { return isLink ? (folder.isEmpty() ? QByteArray("/") : folder) : fullPath(); });
        if (e.isOnLocalVolume)
            e.tags = tagsOf(dirfd, dirfd == AT_FDCWD ? nullptr : name.constData(), fullPath);
        return e;
    }
};

}  // namespace

// -------------------------------------------------------------------------------------------------------------------

DiskFileSystem::Environment DiskFileSystem::Environment::system()
{
    Environment e{PlatformPaths::system()};
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
          QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation, QStandardPaths::MusicLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        e.userFolders.append(folder.startsWith(u'/') ? std::optional(FilePath::standardized(folder)) : std::nullopt);
    }
    return e;
}

DiskFileSystem::DiskFileSystem() : DiskFileSystem(Environment::system()) {}

DiskFileSystem::DiskFileSystem(Environment environment) : m_environment(std::move(environment)) {}

FileSystemError DiskFileSystem::mapped(int error)
{
    switch (error) {
    case EPERM:
    case EACCES:
        return FileSystemError::permissionDenied;
    case ENOTDIR:
        return FileSystemError::notADirectory;
    case ENAMETOOLONG:
        return FileSystemError::nameTooLong;
    default:
        return FileSystemError::notFound;
    }
}

std::optional<QString> DiskFileSystem::listedContentType(const std::optional<QString>& type,
                                                         std::optional<bool> volumeIsBrowsable)
{
    if (type && *type == QLatin1StringView(mountPointType) && volumeIsBrowsable == false)
        return QStringLiteral("inode/directory");
    return type;
}

// -------------------------------------------------------------------------------------------------------------------
// Listing and lookup

namespace {

// Calls `visit` with each name in the folder open at `fd` and its `d_type`, `.` and `..` left out. The token is
// checked every 1024 names, so a huge folder stops soon.
template <class Visit>
Expected<void, ReadFailure> eachName(int fd, std::stop_token stop, Visit&& visit)
{
    const DirectoryStream dir = streamOver(fd);
    if (!dir)
        return failure(errno);
    for (int seen = 0;; ++seen) {
        if ((seen & 1023) == 1023 && stop.stop_requested())
            return Unexpected(ReadFailure(Cancelled{}));
        errno = 0;
        const dirent* d = ::readdir(dir.get());
        if (!d)
            return errno == 0 ? Expected<void, ReadFailure>() : failure(errno);
        if (d->d_name[0] == '.' && (d->d_name[1] == '\0' || (d->d_name[1] == '.' && d->d_name[2] == '\0')))
            continue;
        visit(d->d_name, d->d_type);
    }
}

// The entries `entryOf` makes of the names in the folder open at `fd`; it gets each name with its `d_type` and
// gives none to skip one.
template <class EntryOf>
Expected<QList<FileEntry>, ReadFailure> eachChild(int fd, std::stop_token stop, EntryOf&& entryOf)
{
    // The names first, then the entries into a list of their final size: a list grown entry by entry moves every
    // entry it holds at each growth, into memory touched for the first time, which made the cost per entry rise
    // with the folder's size.
    std::vector<std::pair<QByteArray, unsigned char>> names;
    const auto walked =
        eachName(fd, stop, [&](const char* name, unsigned char type) { names.emplace_back(QByteArray(name), type); });
    if (!walked)
        return Unexpected(walked.error());
    QList<FileEntry> children;
    children.reserve(qsizetype(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        if ((i & 1023) == 1023 && stop.stop_requested())
            return Unexpected(ReadFailure(Cancelled{}));
        if (auto child = entryOf(names[i].first, names[i].second))
            children.append(std::move(*child));
    }
    return children;
}

// The kind a walk by name needs: the directory's own entry type, or one lookup of the child where the file system
// gives none; none for a child gone since the listing.
std::optional<unsigned char> briefKind(int fd, const char* name, unsigned char type)
{
    if (type != DT_UNKNOWN)
        return type;
    struct stat st {};
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
}

bool isHiddenName(const QByteArray& name, const QSet<QByteArray>& hidden)
{
    return name.startsWith('.') || (!hidden.isEmpty() && hidden.contains(name));
}

// Folders this big are described on several threads at once, each with its own describer.
constexpr size_t kParallelDescribeNames = 4096;
constexpr unsigned kDescribeThreads = 4;

// The entries `describe(describer, name)` makes of the names, in the names' order; a name whose item is gone is
// left out. The token is checked every 1024 names.
template <class Describe>
Expected<QList<FileEntry>, ReadFailure> describeAll(const std::vector<QByteArray>& names, std::stop_token stop,
                                                    const Describer& describer, Describe&& describe)
{
    // Into a list of the final size, each entry written once where it belongs: a list grown entry by entry moves
    // every entry it holds at each growth, which made the cost per entry rise with the folder's size.
    QList<FileEntry> children;
    // A big folder's list is tens of megabytes of fresh pages: backed first, by a few threads and in huge pages where
    // the system has them, rather than faulted in one small page at a time.
    if (constexpr size_t freshFrom = size_t(4) << 20; names.size() * sizeof(FileEntry) >= freshFrom) {
        children.reserve(qsizetype(names.size()));
        populateFreshPages(children.data(), size_t(children.capacity()) * sizeof(FileEntry), freshFrom);
    }
    children.resize(qsizetype(names.size()));
    std::vector<char> gone(names.size(), 0);
    std::atomic<bool> cancelled{false};
    const auto describeRange = [&](size_t from, size_t to) {
        Describer own = describer;
        for (size_t i = from; i < to; ++i) {
            if ((i & 1023) == 1023 && (stop.stop_requested() || cancelled.load(std::memory_order_relaxed))) {
                cancelled.store(true, std::memory_order_relaxed);
                return;
            }
            if (auto child = describe(own, names[i]))
                children[qsizetype(i)] = std::move(*child);
            else
                gone[i] = 1;
        }
    };
    // The statx, the tags and the entry's text of each item are independent of the others': a big folder is cut
    // into as many runs as threads, so that its listing takes a part of the time one thread would.
    const unsigned threads = names.size() < kParallelDescribeNames
                                 ? 1
                                 : std::clamp(std::thread::hardware_concurrency(), 1U, kDescribeThreads);
    {
        std::vector<std::jthread> helpers;
        const size_t run = (names.size() + threads - 1) / threads;
        for (unsigned t = 1; t < threads; ++t) {
            const size_t from = std::min(names.size(), t * run);
            const size_t to = std::min(names.size(), (t + 1) * run);
            try {
                helpers.emplace_back(describeRange, from, to);
            } catch (const std::system_error&) {
                // No thread to be had: this one describes the run too.
                describeRange(from, to);
            }
        }
        describeRange(0, std::min(names.size(), run));
    }
    if (cancelled.load() || stop.stop_requested())
        return Unexpected(ReadFailure(Cancelled{}));
    if (std::find(gone.begin(), gone.end(), 1) != gone.end()) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < children.size(); ++i)
            if (!gone[size_t(i)])
                children[kept++] = std::move(children[i]);
        children.resize(kept);
    }
    return children;
}

}  // namespace

Expected<QList<FileEntry>, ReadFailure> DiskFileSystem::contents(const QString& folder, std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<QList<FileEntry>, ReadFailure> {
        const QString id = FilePath::normalize(folder);
        QByteArray path = native(id);
        struct statx st {};
        if (!statxAt(AT_FDCWD, path.constData(), st))
            return failure(errno);
        int fd = -1;
        if (S_ISLNK(st.stx_mode)) {
            // Children appear under the link's path; their facts are the target's.
            char* resolved = ::realpath(path.constData(), nullptr);
            if (!resolved)
                return Unexpected(ReadFailure(FileSystemError::notFound));
            path = QByteArray(resolved);
            std::free(resolved);
            fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else if (S_ISDIR(st.stx_mode)) {
            fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } else {
            return Unexpected(ReadFailure(FileSystemError::notADirectory));
        }
        if (fd < 0)
            return failure(errno);
        const UniqueFd folderFd(fd);
        std::vector<QByteArray> names;
        const auto walked = eachName(fd, stop, [&](const char* name, unsigned char) { names.emplace_back(name); });
        if (!walked)
            return Unexpected(walked.error());
        const Describer describer{m_environment.paths, Locality(m_environment.mountInfo), hiddenNames(fd)};
        const QString prefix = id == u"/" ? id : id + u'/';
        return describeAll(names, stop, describer, [&](Describer& own, const QByteArray& name) {
            QString leaf = FileNameCodec::decode(name);
            QString child = prefix + leaf;
            return own.describe(fd, path, name, std::move(child), std::move(leaf));
        });
    });
}

Expected<QList<FileEntry>, ReadFailure> DiskFileSystem::briefContents(const QString& folder, std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<QList<FileEntry>, ReadFailure> {
        const QString id = FilePath::normalize(folder);
        // A linked folder lists its target's children under the link's path, as `contents` does.
        const int fd = ::open(native(id).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return failure(errno);
        const UniqueFd folderFd(fd);
        const QSet<QByteArray> hidden = hiddenNames(fd);
        return eachChild(fd, stop, [&](const QByteArray& name, unsigned char type) -> std::optional<FileEntry> {
            const auto kind = briefKind(fd, name.constData(), type);
            if (!kind)
                return std::nullopt;
            FileEntry e;
            e.name = FileNameCodec::decode(name);
            e.displayName = e.name;
            e.id = FilePath::child(id, e.name);
            e.isDirectory = *kind == DT_DIR;
            e.isSymbolicLink = *kind == DT_LNK;
            e.isHidden = isHiddenName(name, hidden);
            return e;
        });
    });
}

Expected<void, ReadFailure>
DiskFileSystem::visitBriefContents(const QString& folder, std::stop_token stop,
                                   const std::function<void(const BriefChild&)>& visit) const
{
    return cancellable(stop, [&]() -> Expected<void, ReadFailure> {
        // A linked folder lists its target's children, as `briefContents` does.
        const int fd = ::open(native(FilePath::normalize(folder)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return failure(errno);
        const UniqueFd folderFd(fd);
        const QSet<QByteArray> hidden = hiddenNames(fd);
        // Most names are plain ASCII: they are widened into this one buffer instead of a new text each.
        QString plain;
        return eachName(fd, stop, [&](const char* name, unsigned char type) {
            const auto kind = briefKind(fd, name, type);
            if (!kind)
                return;
            const QByteArrayView bytes(name, qsizetype(std::strlen(name)));
            QString decoded;
            QStringView text;
            if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                plain.resize(bytes.size());
                std::copy(bytes.begin(), bytes.end(), plain.data());
                text = plain;
            } else {
                decoded = FileNameCodec::decode(bytes);
                text = decoded;
            }
            visit(BriefChild{text, *kind == DT_DIR, *kind == DT_LNK,
                             isHiddenName(QByteArray::fromRawData(bytes.data(), bytes.size()), hidden)});
        });
    });
}

Expected<FolderLevel, ReadFailure> DiskFileSystem::folderLevel(const QString& folder, std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<FolderLevel, ReadFailure> {
        const QString id = FilePath::normalize(folder);
        const int fd = ::open(native(id).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return failure(errno);
        const UniqueFd folderFd(fd);
        struct stat self {};
        if (::fstat(fd, &self) != 0)
            return failure(errno);
        FolderLevel level;
        const auto walked = eachName(fd, stop, [&](const char* name, unsigned char) {
            struct statx st {};
            // A child gone since the listing is left out, as `contents` leaves it out.
            if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_SIZE,
                        &st)
                != 0)
                return;
            if (S_ISDIR(st.stx_mode)) {
                const bool mountRoot =
                    (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
                if (mountRoot || makedev(st.stx_dev_major, st.stx_dev_minor) != self.st_dev)
                    ++level.otherVolumeFolders;
                else
                    level.folders.append(FilePath::child(id, FileNameCodec::decode(QByteArrayView(name))));
                return;
            }
            ++level.files;
            const quint64 room = quint64(std::numeric_limits<qint64>::max() - level.bytes);
            level.bytes += qint64(std::min<quint64>(st.stx_size, room));
        });
        if (!walked)
            return Unexpected(walked.error());
        return level;
    });
}

Expected<FileEntry, ReadFailure> DiskFileSystem::entry(const QString& path, std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<FileEntry, ReadFailure> {
        const QString id = FilePath::normalize(path);
        const QByteArray full = native(id);
        const QByteArray parent = parentOf(full);
        QSet<QByteArray> hidden;
        // One open of the folder's `.hidden` by its path, not the folder and then the file: a lookup is looked up
        // once per item of an operation, several times.
        if (full != "/")
            hidden = hiddenNames(
                AT_FDCWD, (parent == "/" ? QByteArray("/.hidden") : QByteArray(parent + "/.hidden")).constData());
        Describer describer{m_environment.paths, Locality(m_environment.mountInfo), std::move(hidden)};
        // The lookup runs on the full path: statx on a relative name would need a readable parent.
        QString leaf = id == u"/" ? id : id.mid(id.lastIndexOf(u'/') + 1);
        auto e = describer.describe(AT_FDCWD, parent, full == "/" ? full : leafOf(full), id, std::move(leaf));
        if (!e)
            return failure(e.error());
        return std::move(*e);
    });
}

Expected<std::optional<qint64>, ReadFailure> DiskFileSystem::itemSize(const QString& path, std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<std::optional<qint64>, ReadFailure> {
        struct statx st {};
        if (!statxAt(AT_FDCWD, native(FilePath::normalize(path)).constData(), st))
            return failure(errno);
        if (S_ISDIR(st.stx_mode))
            return std::optional<qint64>();
        return std::optional(qint64(std::min<quint64>(st.stx_size, quint64(std::numeric_limits<qint64>::max()))));
    });
}

}  // namespace qv::explorer
