// The disk gateway's readers: a text file's first bytes, a file's last bytes and a range of it, and whether an item
// may be opened at all.
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/DiskFileSystemSupport.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NativePath.h"
#include "ExplorerCore/TextContent.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace {

// A reader's file: regular files only, opened without blocking so a FIFO or device cannot hold a pool thread.
struct OpenedFile {
    int error = 0;
    std::unique_ptr<UniqueFd> fd;
    bool regular = false;
    qint64 size = 0;
};

OpenedFile openForReading(const QString& path)
{
    OpenedFile file;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    file.fd = std::make_unique<UniqueFd>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = errno;
        return file;
    }
    file.regular = S_ISREG(st.st_mode);
    file.size = st.st_size;
    return file;
}

}  // namespace

Expected<std::optional<QString>, ReadFailure> DiskFileSystem::readTextPrefix(const QString& path, qint64 maxBytes,
                                                                             std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<std::optional<QString>, ReadFailure> {
        const OpenedFile file = openForReading(path);
        if (file.error != 0)
            return failure(file.error);
        if (!file.regular)
            return std::optional<QString>();
        const auto bytes = readAt(file.fd->get(), 0, std::max<qint64>(maxBytes, 0));
        if (!bytes)
            return failure(errno);
        return TextDecoding::decode(*bytes);
    });
}

Expected<QByteArray, ReadFailure> DiskFileSystem::readTail(const QString& path, qint64 bytes,
                                                           std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<QByteArray, ReadFailure> {
        if (bytes < 1)
            return QByteArray();
        const OpenedFile file = openForReading(path);
        if (file.error != 0)
            return failure(file.error);
        if (!file.regular)
            return QByteArray();
        const qint64 count = std::min(bytes, file.size);
        const auto out = readAt(file.fd->get(), file.size - count, count);
        if (!out)
            return failure(errno);
        return *out;
    });
}

Expected<QByteArray, ReadFailure> DiskFileSystem::readRange(const QString& path, qint64 offset, qint64 length,
                                                            std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<QByteArray, ReadFailure> {
        if (offset < 0 || length < 1)
            return QByteArray();
        const OpenedFile file = openForReading(path);
        if (file.error != 0)
            return failure(file.error);
        if (!file.regular || offset >= file.size)
            return QByteArray();
        const auto out = readAt(file.fd->get(), offset, std::min(length, file.size - offset));
        if (!out)
            return failure(errno);
        return *out;
    });
}

Expected<void, ReadFailure> DiskFileSystem::checkOpenable(const QString& path, std::stop_token stop) const
{
    return cancellable(stop, [&]() -> Expected<void, ReadFailure> {
        const QByteArray bytes = native(FilePath::normalize(path));
        // A folder is opened as its listing opens it, then asked whether its items may be looked at; anything
        // else is only asked, so that no device or FIFO is opened by a look.
        const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOTDIR)
                return failure(errno);
            if (::faccessat(AT_FDCWD, bytes.constData(), R_OK, AT_EACCESS) != 0)
                return failure(errno);
            return {};
        }
        const UniqueFd folder(fd);
        if (::faccessat(folder.get(), ".", X_OK, AT_EACCESS) != 0)
            return failure(errno);
        return {};
    });
}

}  // namespace qv::explorer
