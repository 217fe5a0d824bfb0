#include "Phones/StagingFiles.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUuid>

#include "Platform/PrivateFolder.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"

namespace qv::phones {

namespace {

// Only an absolute path without NUL names the file meant.
std::optional<QByteArray> stagingNative(const QString& path)
{
    QByteArray native = FileNameCodec::encode(path);
    if (!native.startsWith('/') || native.contains('\0'))
        return std::nullopt;
    return native;
}

// Empties the folder open at `fd`, depth first, without following links; `depth` bounds a hostile tree.
void stagingEmpty(int fd, int depth)
{
    const int listing = ::dup(fd);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        if (::unlinkat(fd, name.constData(), 0) == 0 || errno != EISDIR || depth <= 0)
            continue;
        const UniqueFd child(::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.get() >= 0)
            stagingEmpty(child.get(), depth - 1);
        ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
    }
}

constexpr int kStagingMaxDepth = 64;

}  // namespace

std::optional<QByteArray> StagingFiles::makeFolder(const QString& base)
{
    const auto native = stagingNative(base);
    if (!native || platform::PrivateFolder::ensureWithParents(*native))
        return std::nullopt;
    const QByteArray folder =
        *native + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    if (::mkdir(folder.constData(), 0700) != 0)
        return std::nullopt;
    return folder;
}

void StagingFiles::removeTree(const QByteArray& folder)
{
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() >= 0)
        stagingEmpty(fd.get(), kStagingMaxDepth);
    ::rmdir(folder.constData());
}

int StagingFiles::createForWriting(const QString& destination)
{
    const auto native = stagingNative(destination);
    if (!native)
        return -1;
    // Non-blocking, so a pipe without a reader is refused at once instead of holding the transfer.
    UniqueFd fd(::open(native->constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd.get(), 0) != 0)
        return -1;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return -1;
    return ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
}

bool StagingFiles::moveInto(const QByteArray& staged, const QString& destination)
{
    const auto native = stagingNative(destination);
    if (!native)
        return false;
    struct stat st {};
    if (::lstat(native->constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || ::unlink(native->constData()) != 0)
            return false;
    }
    if (::rename(staged.constData(), native->constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    const UniqueFd in(::open(staged.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    const UniqueFd out(createForWriting(destination));
    if (out.get() < 0)
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!posix::writeAll(out.get(), QByteArrayView(buffer.constData(), got)))
            return false;
    }
    ::unlink(staged.constData());
    return true;
}

std::optional<qint64> StagingFiles::sizeOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    return qint64(st.st_size);
}

}  // namespace qv::phones
