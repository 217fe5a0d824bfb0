#pragma once

#include <QtGlobal>

namespace qv::notes::LargeFileGuard {

/// Above this the editor asks before opening a file.
inline constexpr qint64 warnBytes = 52428800;
/// Above this a file is refused (the limit of reading a text file).
inline constexpr qint64 refusedBytes = 536870912;

constexpr bool shouldWarn(qint64 byteSize)
{
    return byteSize > warnBytes && byteSize <= refusedBytes;
}
constexpr bool isRefused(qint64 byteSize)
{
    return byteSize > refusedBytes;
}

}  // namespace qv::notes::LargeFileGuard
