#include "ExplorerCore/ItemFlags.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NativePath.h"
#include "ExplorerCore/OperationError.h"
#include "QuorvelleCore/Documents/DocumentFileWriter.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

namespace {

constexpr qint64 kMaxHiddenFile = 1 << 20;

Unexpected<SuiteError> itemFlagsFailure(int error)
{
    return Unexpected(posixError(error));
}

// The lines of the folder's .hidden file; none when it is missing. Opened by the folder's bytes: a folder whose
// name is not UTF-8 has its file read like any other, never taken for missing and then replaced.
Expected<QList<QByteArray>, SuiteError> hiddenLines(const QString& folder)
{
    const int fd = ::open(QByteArray(native(folder) + "/.hidden").constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? Expected<QList<QByteArray>, SuiteError>(QList<QByteArray>{}) : itemFlagsFailure(errno);
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() < kMaxHiddenFile) {
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(sizeof buffer, kMaxHiddenFile - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return itemFlagsFailure(error);
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray stripped(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The immutable attribute through the descriptor; none where the file system keeps no such flags.
std::optional<int> attributeFlags(int fd, int& error)
{
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        error = errno;
        return std::nullopt;
    }
    return flags;
}

bool unsupported(int error)
{
    return error == ENOTTY || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

}  // namespace

Expected<ItemFlags, SuiteError> ItemFlags::read(const QString& path)
{
    const QString normalized = FilePath::normalize(path);
    struct statx st {};
    if (::statx(AT_FDCWD, native(normalized).constData(), AT_SYMLINK_NOFOLLOW, STATX_ATIME | STATX_TYPE, &st) != 0)
        return itemFlagsFailure(errno);
    ItemFlags flags;
    const QString name = leafName(normalized);
    flags.isHidden = name.startsWith(u'.');
    if (!flags.isHidden) {
        if (const auto parent = FilePath::parent(normalized)) {
            if (const auto lines = hiddenLines(*parent)) {
                const QByteArray encoded = native(name);
                flags.isHidden = std::any_of(lines->begin(), lines->end(),
                                             [&](const QByteArray& l) { return stripped(l) == encoded; });
            }
        }
    }
    if (st.stx_mask & STATX_ATIME)
        flags.accessed = WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(
            std::chrono::seconds(st.stx_atime.tv_sec) + std::chrono::nanoseconds(st.stx_atime.tv_nsec)));
    if (S_ISREG(st.stx_mode) || S_ISDIR(st.stx_mode)) {
        const int fd = ::open(native(normalized).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            int error = 0;
            const auto attributes = attributeFlags(fd, error);
            ::close(fd);
            flags.isLocked = attributes && (*attributes & FS_IMMUTABLE_FL);
        }
    }
    return flags;
}

Expected<void, SuiteError> ItemFlags::setHidden(bool hidden, const QString& path)
{
    const QString normalized = FilePath::normalize(path);
    const QString name = leafName(normalized);
    const auto parent = FilePath::parent(normalized);
    if (name.isEmpty() || !parent)
        return itemFlagsFailure(EINVAL);
    struct stat st {};
    if (::lstat(native(normalized).constData(), &st) != 0)
        return itemFlagsFailure(errno);
    if (name.startsWith(u'.'))
        return hidden ? Expected<void, SuiteError>() : itemFlagsFailure(EINVAL);
    // .hidden holds one name a line and has no way to write a line feed: such a name would become two lines
    // that hide two other items, so it cannot be hidden (nor was it ever listed).
    if (name.contains(u'\n')) {
        if (!hidden)
            return {};
        return Unexpected(SuiteError{QString::fromLatin1(kPosixErrorDomain), EINVAL,
                                     QStringLiteral("a name holding a line feed cannot be listed in .hidden")});
    }
    auto lines = hiddenLines(*parent);
    if (!lines)
        return Unexpected(lines.error());
    const QByteArray encoded = native(name);
    const qsizetype before = lines->size();
    lines->removeIf([&](const QByteArray& l) { return stripped(l) == encoded; });
    const bool listed = lines->size() != before;
    if (hidden == listed)
        return {};
    if (hidden)
        lines->append(encoded);
    QByteArray bytes;
    for (const QByteArray& l : *lines)
        bytes += l + '\n';
    // The writer's errors name their errno under their own domain: passed on as the POSIX error they are.
    if (auto written = DocumentFileWriter::write(bytes, *parent + QStringLiteral("/.hidden")); !written)
        return Unexpected(posixError(written.error().code, std::make_shared<const SuiteError>(written.error())));
    return {};
}

Expected<void, SuiteError> ItemFlags::setLocked(bool locked, const QString& path)
{
    const int fd =
        ::open(native(FilePath::normalize(path)).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return itemFlagsFailure(errno);
    int error = 0;
    auto flags = attributeFlags(fd, error);
    if (!flags) {
        ::close(fd);
        return itemFlagsFailure(unsupported(error) ? EOPNOTSUPP : error);
    }
    const int wanted = locked ? (*flags | FS_IMMUTABLE_FL) : (*flags & ~FS_IMMUTABLE_FL);
    if (wanted != *flags && ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) != 0) {
        error = errno;
        ::close(fd);
        return itemFlagsFailure(error);
    }
    ::close(fd);
    return {};
}

}  // namespace qv::explorer
