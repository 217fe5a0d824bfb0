#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QString>

#include "Platform/FileNameCodec.h"

namespace qvctl {

/// Opens `file` on the path a line named, by its bytes (`QFile` would write a name that is not UTF-8 as U+FFFD's).
/// On failure `problem` holds the system's reason.
[[nodiscard]] inline bool openPath(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* problem)
{
    int flags = O_CLOEXEC;
    if (mode & QIODevice::WriteOnly)
        flags |= ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else
        flags |= O_RDONLY;
    const int fd = ::open(qv::FileNameCodec::encode(path).constData(), flags, 0666);
    if (fd < 0) {
        *problem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        *problem = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace qvctl
