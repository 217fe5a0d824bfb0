#include "PhonesCore/LocalFiles.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::phonescore {

namespace {

// Only an absolute path names the file meant; a NUL would cut the path short and name another one.
std::optional<QByteArray> localPathBytes(const QString& path)
{
    const QByteArray native = FileNameCodec::encode(path);
    if (!native.startsWith('/') || native.contains('\0'))
        return std::nullopt;
    return native;
}

// The file created or truncated, never through a link and only a regular one; -1 when that fails.
UniqueFd createForWriting(const QString& path)
{
    const auto native = localPathBytes(path);
    if (!native)
        return UniqueFd(-1);
    // Non-blocking: a pipe at the path without a reader fails at once instead of holding the caller forever.
    UniqueFd fd(::open(native->constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    struct stat st {};
    if (fd.get() >= 0 && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        return UniqueFd(-1);
    return fd;
}

}  // namespace

Expected<QByteArray, PhoneError> LocalFiles::read(const QString& path, qint64 maxSize)
{
    const auto native = localPathBytes(path);
    if (!native)
        return Unexpected(PhoneError::unknown);
    const UniqueFd fd(::open(native->constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return Unexpected(PhoneError::unknown);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Unexpected(PhoneError::unknown);
    if (st.st_size < 0)
        return Unexpected(PhoneError::unknown);
    // The bound plus the one byte that tells a grown file must stay countable.
    const qint64 bound = std::min<qint64>(maxSize, std::numeric_limits<qint64>::max() - 1);
    if (bound < 0 || st.st_size > bound)
        return Unexpected(PhoneError::fileTooLarge);
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    constexpr qsizetype kChunk = 1 << 16;
    for (;;) {
        // One byte past the bound is asked for, so a file that grew is seen as too large, never cut short.
        const qint64 room = bound + 1 - qint64(bytes.size());
        const qsizetype want = qsizetype(std::min<qint64>(kChunk, room));
        const qsizetype old = bytes.size();
        bytes.resize(old + want);
        const ssize_t got = ::read(fd.get(), bytes.data() + old, size_t(want));
        if (got < 0 && errno == EINTR) {
            bytes.resize(old);
            continue;
        }
        if (got < 0)
            return Unexpected(PhoneError::unknown);
        bytes.resize(old + qsizetype(got));
        if (got == 0)
            break;
        if (qint64(bytes.size()) > bound)
            return Unexpected(PhoneError::fileTooLarge);
    }
    return bytes;
}

Expected<void, PhoneError> LocalFiles::write(const QString& path, QByteArrayView bytes)
{
    const UniqueFd fd = createForWriting(path);
    if (fd.get() < 0 || !posix::writeAll(fd.get(), bytes))
        return Unexpected(PhoneError::unknown);
    return {};
}

Expected<void, PhoneError> LocalFiles::write(const QString& path, qint64 size,
                                             const std::function<void(qint64 offset, QByteArray& chunk)>& fill)
{
    if (size < 0)
        return Unexpected(PhoneError::unknown);
    const UniqueFd fd = createForWriting(path);
    if (fd.get() < 0)
        return Unexpected(PhoneError::unknown);
    constexpr qint64 kChunk = qint64(1) << 20;
    QByteArray chunk;
    for (qint64 offset = 0; offset < size; offset += kChunk) {
        chunk.resize(qsizetype(std::min(kChunk, size - offset)));
        fill(offset, chunk);
        if (!posix::writeAll(fd.get(), chunk))
            return Unexpected(PhoneError::unknown);
    }
    return {};
}

}  // namespace qv::phonescore
