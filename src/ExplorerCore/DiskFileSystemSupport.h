#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSet>
#include <QString>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/NameWalkRules.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

// What the disk gateway's sources share; not part of the library's interface.
namespace qv::explorer {

// Off the pool: every call checks its token before and after the blocking work and drops a late value.
template <class F>
auto cancellable(std::stop_token stop, F&& work) -> decltype(work())
{
    Q_ASSERT_X(!isMainThread(), "DiskFileSystem", "blocking disk work on the GUI thread");
    if (stop.stop_requested())
        return Unexpected(ReadFailure(Cancelled{}));
    auto result = work();
    if (stop.stop_requested())
        return Unexpected(ReadFailure(Cancelled{}));
    return result;
}

inline Unexpected<ReadFailure> failure(int error)
{
    return Unexpected(ReadFailure(DiskFileSystem::mapped(error)));
}

// Reads up to `count` bytes from `offset` in chunks, so a huge count allocates only what the file holds.
inline std::optional<QByteArray> readAt(int fd, qint64 offset, qint64 count)
{
    constexpr qint64 chunk = 1 << 20;
    QByteArray out;
    while (out.size() < count) {
        const qint64 want = std::min(chunk, count - out.size());
        const qsizetype at = out.size();
        out.resize(at + want);
        ssize_t n;
        do
            n = ::pread(fd, out.data() + at, size_t(want), off_t(offset + at));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return std::nullopt;
        out.resize(at + n);
        if (n == 0)
            break;
    }
    return out;
}

// The names a folder's `.hidden` file lists, one a line; read once per listing, bounded. `file` is the file's
// name in the folder open at `dirfd`, or its whole path with AT_FDCWD.
inline QSet<QByteArray> hiddenNames(int dirfd, const char* file = namewalk::hiddenListFile)
{
    QSet<QByteArray> names;
    const int fd = ::openat(dirfd, file, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return names;
    const UniqueFd owned(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return names;
    const auto bytes = readAt(fd, 0, qint64(namewalk::hiddenListLimit));
    if (!bytes)
        return names;
    namewalk::eachHiddenName(std::string_view(bytes->constData(), size_t(bytes->size())), [&](std::string_view name) {
        names.insert(QByteArray(name.data(), qsizetype(name.size())));
    });
    return names;
}

inline QByteArray childPath(const QByteArray& folder, const QByteArray& name)
{
    if (folder == "/")
        return QByteArray("/").append(name);
    return QByteArray(folder).append('/').append(name);
}

inline bool statxAt(int dirfd, const char* name, struct statx& st)
{
    return ::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID,
                   &st)
           == 0;
}

inline constexpr std::array kDiskFileSystemNetworkFuseSubtypes{"sshfs", "rclone", "davfs", "s3fs"};

template <size_t N>
bool diskFileSystemAmong(const QString& text, const std::array<const char*, N>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return text == QLatin1StringView(n); });
}

inline bool isFuseNetworkSubtype(const QString& subtype)
{
    return diskFileSystemAmong(subtype, kDiskFileSystemNetworkFuseSubtypes);
}

}  // namespace qv::explorer
