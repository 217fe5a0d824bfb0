#pragma once

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QString>

// What the disk gateway's sources share; not part of the library's interface.
namespace qv::explorer {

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
