#include "ExplorerCore/DiskFileSystem.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QStandardPaths>

#include "ExplorerCore/DirectoryStream.h"
#include "ExplorerCore/DiskFileSystemSupport.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NativePath.h"
#include "ExplorerCore/PhoneLocation.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace {

using platform::MountEntry;
using platform::MountTable;

template <class F>
auto pooled(F&& work) -> decltype(work())
{
    Q_ASSERT_X(!isMainThread(), "DiskFileSystem", "blocking disk work on the GUI thread");
    return work();
}

quint64 saturatedProduct(quint64 a, quint64 b)
{
    quint64 out = 0;
    return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<quint64>::max() : out;
}

// ---------------------------------------------------------------------------------------------------------------
// Volumes and their kinds

constexpr std::array kPseudoTypes{"proc",     "sysfs",      "tmpfs",       "devtmpfs", "devpts", "cgroup",
                                  "cgroup2",  "overlay",    "squashfs",    "autofs",   "bpf",    "tracefs",
                                  "debugfs",  "securityfs", "pstore",      "efivarfs", "mqueue", "hugetlbfs",
                                  "configfs", "fusectl",    "binfmt_misc", "nsfs",     "ramfs",  "rpc_pipefs"};
constexpr std::array kDiskFileSystemNetworkTypes{"nfs", "nfs4", "cifs", "smb3", "smbfs", "ceph", "afs", "coda", "9p"};
constexpr std::array kHiddenTrees{"/proc", "/sys", "/dev", "/boot", "/snap"};

// ---------------------------------------------------------------------------------------------------------------
// Labels: /dev/disk/by-label escapes bytes as \xNN.

QByteArray unescapedLabel(const QByteArray& name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int value = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Upload marks inside a phone's folder

struct UploadFlags {
    bool failed = false;
    bool pending = false;
};

// The mark of one item: false when its state cannot be read.
bool addMark(const QByteArray& path, bool isDirectory, UploadFlags& flags)
{
    char buffer[32];
    const ssize_t n = ::lgetxattr(path.constData(), DiskFileSystem::uploadAttribute, buffer, sizeof buffer);
    if (n < 0)
        return errno == ENODATA || errno == ENOTSUP;
    const QByteArrayView mark(buffer, n);
    if (mark == "failed")
        flags.failed = true;
    else if (mark == "pending" && !isDirectory)
        flags.pending = true;
    return true;
}

// Depth first below an open folder, dot-names skipped, links never followed; ends at the first failure.
void walkMarks(int dirfd, const QByteArray& folder, UploadFlags& flags, int depth)
{
    if (depth > 256) {
        flags.failed = true;
        return;
    }
    const DirectoryStream dir = streamOver(dirfd);
    if (!dir) {
        flags.failed = true;
        return;
    }
    while (!flags.failed) {
        errno = 0;
        const dirent* d = ::readdir(dir.get());
        if (!d) {
            if (errno != 0)
                flags.failed = true;
            return;
        }
        const QByteArray name(d->d_name);
        if (name.startsWith('.'))
            continue;
        const QByteArray full = childPath(folder, name);
        struct stat st {};
        if (::fstatat(dirfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            flags.failed = true;
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(dirfd, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                flags.failed = true;
                return;
            }
            const UniqueFd ownedChild(child);
            if (!addMark(full, true, flags)) {
                flags.failed = true;
                return;
            }
            if (!flags.failed)
                walkMarks(child, full, flags, depth + 1);
        } else if (S_ISREG(st.st_mode)) {
            if (!addMark(full, false, flags))
                flags.failed = true;
        }
    }
}

DeviceUploadState uploadState(const QByteArray& path)
{
    UploadFlags flags;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return DeviceUploadState::failed;
    if (!addMark(path, S_ISDIR(st.st_mode), flags))
        return DeviceUploadState::failed;
    if (S_ISDIR(st.st_mode) && !flags.failed) {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return DeviceUploadState::failed;
        const UniqueFd owned(fd);
        walkMarks(fd, path, flags, 0);
    }
    if (flags.failed)
        return DeviceUploadState::failed;
    return flags.pending ? DeviceUploadState::pending : DeviceUploadState::done;
}

}  // namespace

bool DiskFileSystem::isNetworkMount(const MountEntry& row)
{
    if (diskFileSystemAmong(row.type, kDiskFileSystemNetworkTypes))
        return true;
    return row.type == u"fuse" && isFuseNetworkSubtype(row.subtype);
}

QList<MountEntry> DiskFileSystem::shownMounts(const QList<MountEntry>& rows, const PlatformPaths& paths)
{
    QList<MountEntry> shown;
    for (const MountEntry& row : rows) {
        const QString& point = row.mountPoint;
        if (row.fullType() == QLatin1StringView(phoneMountType) || diskFileSystemAmong(row.type, kPseudoTypes))
            continue;
        const bool hiddenTree =
            std::any_of(kHiddenTrees.begin(), kHiddenTrees.end(),
                        [&](const char* tree) { return FilePath::isWithin(point, QString::fromLatin1(tree)); })
            || (FilePath::isWithin(point, u"/run") && !FilePath::isWithin(point, u"/run/media"));
        if (hiddenTree)
            continue;
        if (point != u"/" && !paths.mountParent(point) && !isNetworkMount(row))
            continue;
        shown.removeIf([&](const MountEntry& earlier) { return earlier.mountPoint == point; });
        shown.append(row);
    }
    return shown;
}

std::optional<QString> DiskFileSystem::labelOf(const QString& source) const
{
    if (!source.startsWith(u"/dev/"))
        return std::nullopt;
    const QByteArray folder = native(m_environment.labels);
    const DirectoryStream dir = openStream(folder);
    if (!dir)
        return std::nullopt;
    const QString wanted = FilePath::standardized(source);
    char* realSource = ::realpath(native(source).constData(), nullptr);
    const QByteArray resolvedSource = realSource ? QByteArray(realSource) : QByteArray();
    std::free(realSource);
    while (const dirent* d = ::readdir(dir.get())) {
        const QByteArray name(d->d_name);
        if (name.startsWith('.'))
            continue;
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(::dirfd(dir.get()), d->d_name, target, sizeof target);
        if (n <= 0 || n == ssize_t(sizeof target))
            continue;
        const QByteArray text(target, n);
        const QByteArray absolute = text.startsWith('/') ? text : QByteArray(folder).append('/').append(text);
        bool same = FilePath::standardized(FileNameCodec::decode(absolute)) == wanted;
        if (!same && !resolvedSource.isEmpty()) {
            char* resolved = ::realpath(absolute.constData(), nullptr);
            same = resolved && QByteArray(resolved) == resolvedSource;
            std::free(resolved);
        }
        if (same)
            return FileNameCodec::displayed(FileNameCodec::decode(unescapedLabel(name)));
    }
    return std::nullopt;
}

// -------------------------------------------------------------------------------------------------------------------
// Volumes and standard folders

QList<FileEntry> DiskFileSystem::volumes(std::stop_token) const
{
    return pooled([&] {
        QList<FileEntry> out;
        const auto rows = MountTable::read(m_environment.mountInfo);
        if (!rows)
            return out;
        for (const MountEntry& row : shownMounts(*rows, m_environment.paths)) {
            auto e = entry(row.mountPoint, std::stop_token{});
            if (!e)
                continue;
            QString name;
            if (const auto label = labelOf(row.source))
                name = *label;
            else if (row.mountPoint == u"/")
                name = L::string(QStringLiteral("explorer.volume.root"));
            else
                name = FileNameCodec::displayed(e->name);
            e->name = name;
            e->displayName = name;
            out.append(std::move(*e));
        }
        return out;
    });
}

QList<FileEntry> DiskFileSystem::homeDirectories(std::stop_token) const
{
    return pooled([&] {
        const QString home = FilePath::normalize(m_environment.paths.home());
        QStringList candidates{home};
        for (const auto& folder : m_environment.userFolders)
            if (folder && FilePath::normalize(*folder) != home)
                candidates.append(FilePath::normalize(*folder));
        QList<FileEntry> out;
        for (const QString& candidate : candidates) {
            struct stat st {};
            if (::stat(native(candidate).constData(), &st) != 0)
                continue;
            if (auto e = entry(candidate, std::stop_token{}))
                out.append(std::move(*e));
        }
        return out;
    });
}

// -------------------------------------------------------------------------------------------------------------------
// Space and writability

std::optional<qint64> DiskFileSystem::freeSpace(const QString& path, std::stop_token) const
{
    return pooled([&]() -> std::optional<qint64> {
        struct statvfs fs {};
        if (::statvfs(native(FilePath::normalize(path)).constData(), &fs) != 0)
            return std::nullopt;
        // f_bavail leaves out the root reserve, which the user cannot fill.
        const quint64 free = saturatedProduct(fs.f_bavail, fs.f_frsize);
        return qint64(std::min<quint64>(free, quint64(std::numeric_limits<qint64>::max())));
    });
}

std::optional<DriveCapacity> DiskFileSystem::volumeCapacity(const QString& path, std::stop_token) const
{
    return pooled([&]() -> std::optional<DriveCapacity> {
        struct statvfs fs {};
        if (::statvfs(native(FilePath::normalize(path)).constData(), &fs) != 0)
            return std::nullopt;
        return DriveCapacity::make(saturatedProduct(fs.f_blocks, fs.f_frsize),
                                   saturatedProduct(fs.f_bavail, fs.f_frsize));
    });
}

bool DiskFileSystem::isWritable(const QString& folder, std::stop_token) const
{
    return pooled([&] { return ::faccessat(AT_FDCWD, native(folder).constData(), W_OK, AT_EACCESS) == 0; });
}

// -------------------------------------------------------------------------------------------------------------------
// Identifiers and upload state

std::optional<QString> DiskFileSystem::volumeIdentifier(const QString& path, std::stop_token) const
{
    if (auto phone = PhoneLocation::volumeIdentifier(path))
        return phone;
    return pooled([&]() -> std::optional<QString> {
        struct statx st {};
        if (!statxAt(AT_FDCWD, native(FilePath::normalize(path)).constData(), st))
            return std::nullopt;
        QString id = QStringLiteral("%1:%2").arg(st.stx_dev_major).arg(st.stx_dev_minor);
        if (st.stx_mask & STATX_MNT_ID)
            id += QStringLiteral("/%1").arg(quint64(st.stx_mnt_id));
        return id;
    });
}

std::optional<QString> DiskFileSystem::itemIdentity(const QString& path, std::stop_token) const
{
    return pooled([&]() -> std::optional<QString> {
        struct stat st {};
        if (::lstat(native(FilePath::normalize(path)).constData(), &st) != 0)
            return std::nullopt;
        return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    });
}

DeviceUploadState DiskFileSystem::deviceUploadState(const QString& path, std::stop_token) const
{
    if (!PhoneLocation::isInsidePhone(path))
        return DeviceUploadState::notApplicable;
    return pooled([&] { return uploadState(native(FilePath::normalize(path))); });
}

}  // namespace qv::explorer
