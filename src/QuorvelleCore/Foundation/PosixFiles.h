#pragma once

#include <QByteArrayView>
#include <QString>

/// Small POSIX file calls that several writers and installers share.
namespace qv::posix {

/// Writes every byte to `fd`, writing again after a partial write or a signal. False when a write failed,
/// with `errno` left as the failed call set it.
bool writeAll(int fd, QByteArrayView bytes);

/// Whether anything is at `path`, a dangling link included: the path's last link is never followed.
bool pathExists(const QString& path);

}  // namespace qv::posix
