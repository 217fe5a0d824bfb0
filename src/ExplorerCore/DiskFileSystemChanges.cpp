#include "ExplorerCore/DiskFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QFileInfo>

#include "ExplorerCore/DirectoryStream.h"
#include "ExplorerCore/DiskCopy.h"
#include "ExplorerCore/DiskTrashRecords.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameValidator.h"
#include "ExplorerCore/NativePath.h"
#include "ExplorerCore/PhoneLocation.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace {

using Change = Unexpected<ChangeFailure>;

QString decoded(const QByteArray& path)
{
    return FileNameCodec::decode(path);
}

OperationError classified(int error)
{
    return mapped(posixError(error));
}

Change failed(int error)
{
    return Unexpected(ChangeFailure(classified(error)));
}

Change failed(OperationError error)
{
    return Unexpected(ChangeFailure(error));
}

Change cancelled()
{
    return Unexpected(ChangeFailure(Cancelled{}));
}

void assertOffTheGuiThread()
{
    Q_ASSERT_X(!isMainThread(), "DiskFileSystem", "blocking disk work on the GUI thread");
}

}  // namespace

// -------------------------------------------------------------------------------------------------------------------

std::chrono::nanoseconds DiskFileSystem::modificationTolerance(const QString& fileSystemType)
{
    if (fileSystemType == u"vfat" || fileSystemType == u"msdos")
        return std::chrono::seconds(2);
    return std::chrono::seconds(1);
}

Expected<void, ChangeFailure> DiskFileSystem::copyItem(const QString& source, const QString& destination,
                                                       std::stop_token stop) const
{
    return copy(source, destination, nullptr, std::move(stop));
}

Expected<void, ChangeFailure> DiskFileSystem::copyItemObserved(const QString& source, const QString& destination,
                                                               CopyObserver& observer, std::stop_token stop) const
{
    return copy(source, destination, &observer, std::move(stop));
}

Expected<void, ChangeFailure> DiskFileSystem::copy(const QString& source, const QString& destination,
                                                   CopyObserver* observer, std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return cancelled();
    diskcopy::CopyJob job{stop, m_environment.copyChunkBytes, m_environment.chunkCopied};
    job.observer = observer;
    if (auto copied = diskcopy::copyInto(native(source), native(FilePath::normalize(destination)), job); !copied)
        return copied;
    if (stop.stop_requested())
        return cancelled();
    return {};
}

Expected<QString, ChangeFailure> DiskFileSystem::trashItem(const QString& path, std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return cancelled();
    const QString item = FilePath::normalize(path);
    const QByteArray source = native(item);
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        return failed(errno);
    bool relative = false;
    QString top;
    const auto trash = trashFor(item, relative, top);
    if (!trash)
        return failed(OperationError::trashUnavailable);
    const QByteArray folder = native(*trash);
    QByteArray recorded = source;
    if (relative) {
        const QByteArray topPath = native(top);
        recorded = topPath == "/" ? source.mid(1) : source.mid(topPath.size() + 1);
    }
    const QByteArray info = trashrecords::record(recorded);
    const QString leaf = trashrecords::keptName(decoded(leafOf(source)));
    for (int attempt = 1; attempt <= NameValidator::lastNumberedSuffix; ++attempt) {
        const QByteArray name = native(NameValidator::nextCandidate(leaf, attempt));
        const QByteArray infoPath = folder + "/info/" + name + ".trashinfo";
        if (!trashrecords::writeNewFile(infoPath, info)) {
            if (errno == EEXIST)
                continue;
            return failed(OperationError::trashUnavailable);
        }
        const QByteArray target = folder + "/files/" + name;
        const int error = diskcopy::renameNoReplace(source, target);
        if (error == 0)
            return decoded(target);
        ::unlink(infoPath.constData());
        if (error != EEXIST)
            return failed(error == EXDEV ? OperationError::trashUnavailable : classified(error));
    }
    return failed(OperationError::trashUnavailable);
}

Expected<void, ChangeFailure> DiskFileSystem::moveItem(const QString& source, const QString& destination,
                                                       std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return cancelled();
    const QByteArray from = native(FilePath::normalize(source));
    const QByteArray to = native(FilePath::normalize(destination));
    const bool leavesTrash = trashDirectoryOf(decoded(from)).has_value();
    const auto entersTrash = trashDirectoryOf(decoded(to));
    QByteArray infoPath;
    if (entersTrash && !leavesTrash) {
        // A put back undone: the item goes back with the record the trash needs to restore it.
        infoPath = parentOf(native(*entersTrash)) + "/info/" + leafOf(to) + ".trashinfo";
        if (!trashrecords::writeNewFile(infoPath, trashrecords::record(from)))
            return failed(errno == EEXIST ? OperationError::destinationExists : classified(errno));
    }
    const auto undoInfo = [&] {
        if (!infoPath.isEmpty())
            ::unlink(infoPath.constData());
    };
    int error = diskcopy::renameNoReplace(from, to);
    if (error == EXDEV) {
        // Between mounts: copy, check the copy, then remove the source; a failure removes only the copy.
        diskcopy::CopyJob job{stop, m_environment.copyChunkBytes, m_environment.chunkCopied};
        if (auto copied = diskcopy::copyInto(from, to, job); !copied) {
            undoInfo();
            return copied;
        }
        if (!verify(decoded(from), decoded(to), stop)) {
            diskcopy::removeTree(to);
            undoInfo();
            return failed(OperationError::verificationFailed);
        }
        error = diskcopy::removeTree(from);
        if (error != 0)
            return failed(error);
    } else if (error != 0) {
        undoInfo();
        return failed(error);
    }
    if (leavesTrash)
        trashrecords::forget(from);
    if (stop.stop_requested())
        return cancelled();
    return {};
}

Expected<void, OperationError> DiskFileSystem::removeItem(const QString& path, std::stop_token) const
{
    assertOffTheGuiThread();
    const QByteArray item = native(FilePath::normalize(path));
    if (const int error = diskcopy::removeTree(item))
        return Unexpected(classified(error));
    trashrecords::forget(item);
    return {};
}

Expected<EmptyRemoval, ChangeFailure> DiskFileSystem::removeIfEmpty(const QString& path, std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return Unexpected(ChangeFailure(Cancelled{}));
    const QByteArray item = native(FilePath::normalize(path));
    struct stat st {};
    if (::lstat(item.constData(), &st) != 0)
        return Unexpected(ChangeFailure(classified(errno)));
    if (S_ISDIR(st.st_mode)) {
        if (::rmdir(item.constData()) == 0)
            return EmptyRemoval::removed;
        if (errno == ENOTEMPTY || errno == EEXIST)
            return EmptyRemoval::notEmpty;
        return Unexpected(ChangeFailure(classified(errno)));
    }
    if (!S_ISREG(st.st_mode) || st.st_size != 0)
        return EmptyRemoval::notEmpty;
    const int folder = ::open(parentOf(item).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Unexpected(ChangeFailure(classified(errno)));
    const UniqueFd ownedFolder(folder);
    const QByteArray name = leafOf(item);
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A link put there since: not an empty file of ours.
        if (errno == ELOOP)
            return EmptyRemoval::notEmpty;
        return Unexpected(ChangeFailure(classified(errno)));
    }
    const UniqueFd owned(fd);
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return Unexpected(ChangeFailure(classified(errno)));
    if (!S_ISREG(open.st_mode) || open.st_size != 0 || open.st_dev != named.st_dev || open.st_ino != named.st_ino)
        return EmptyRemoval::notEmpty;
    if (::unlinkat(folder, name.constData(), 0) != 0)
        return Unexpected(ChangeFailure(classified(errno)));
    return EmptyRemoval::removed;
}

Expected<void, ChangeFailure> DiskFileSystem::createDirectory(const QString& path, std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return cancelled();
    if (::mkdirat(AT_FDCWD, native(FilePath::normalize(path)).constData(), 0777) != 0)
        return failed(errno == ENOTDIR ? ENOENT : errno);
    if (stop.stop_requested())
        return cancelled();
    return {};
}

namespace {

Expected<void, ChangeFailure> createWith(const QByteArray& path, const QByteArray* bytes)
{
    const int fd = ::openat(AT_FDCWD, path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed(errno == ENOTDIR ? ENOENT : errno);
    const UniqueFd owned(fd);
    for (qsizetype at = 0; bytes && at < bytes->size();) {
        const ssize_t n = ::write(fd, bytes->constData() + at, size_t(bytes->size() - at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::unlink(path.constData());  // only the file this call made
            return failed(error);
        }
        at += n;
    }
    return {};
}

}  // namespace

Expected<void, ChangeFailure> DiskFileSystem::createFile(const QString& path, std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return cancelled();
    if (auto made = createWith(native(FilePath::normalize(path)), nullptr); !made)
        return made;
    if (stop.stop_requested())
        return cancelled();
    return {};
}

Expected<void, ChangeFailure> DiskFileSystem::write(const QByteArray& bytes, const QString& path,
                                                    std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return cancelled();
    if (auto made = createWith(native(FilePath::normalize(path)), &bytes); !made)
        return made;
    if (stop.stop_requested())
        return cancelled();
    return {};
}

Expected<FileAttributes, ChangeFailure> DiskFileSystem::attributes(const QString& path, std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return cancelled();
    struct stat st {};
    if (::lstat(native(FilePath::normalize(path)).constData(), &st) != 0)
        return failed(errno);
    FileAttributes a;
    a.posixPermissions = int(st.st_mode & 0777);
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* user = nullptr;
    if (::getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &user) == 0 && user)
        a.ownerName = QString::fromUtf8(user->pw_name);
    struct group gr {};
    struct group* group = nullptr;
    if (::getgrgid_r(st.st_gid, &gr, buffer.data(), buffer.size(), &group) == 0 && group)
        a.groupName = QString::fromUtf8(group->gr_name);
    if (stop.stop_requested())
        return cancelled();
    return a;
}

namespace {

// The count of a folder's first-level children and the sum of their sizes; none when it cannot be listed.
std::optional<std::pair<qint64, qint64>> firstLevelTally(const QByteArray& folder)
{
    const DirectoryStream dir = openStream(folder);
    if (!dir)
        return std::nullopt;
    qint64 count = 0;
    qint64 bytes = 0;
    while (const dirent* d = ::readdir(dir.get())) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        ++count;
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            bytes = qint64(
                std::min<quint64>(quint64(bytes) + quint64(st.st_size), quint64(std::numeric_limits<qint64>::max())));
    }
    return std::pair(count, bytes);
}

std::optional<QByteArray> linkText(const QByteArray& path)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlink(path.constData(), text, sizeof text);
    if (n < 0 || n == ssize_t(sizeof text))
        return std::nullopt;
    return QByteArray(text, n);
}

QString fileSystemTypeOf(const QByteArray& path)
{
    struct statfs fs {};
    if (::statfs(path.constData(), &fs) == 0 && quint32(fs.f_type) == 0x4d44)  // MSDOS_SUPER_MAGIC
        return QStringLiteral("vfat");
    return QString();
}

}  // namespace

bool DiskFileSystem::verify(const QString& source, const QString& destination, std::stop_token) const
{
    assertOffTheGuiThread();
    const QByteArray from = native(FilePath::normalize(source));
    const QByteArray to = native(FilePath::normalize(destination));
    struct stat a {};
    struct stat b {};
    if (::lstat(from.constData(), &a) != 0 || ::lstat(to.constData(), &b) != 0)
        return false;
    if (S_ISLNK(a.st_mode)) {
        if (!S_ISLNK(b.st_mode))
            return false;
        const auto x = linkText(from);
        const auto y = linkText(to);
        return x && y && *x == *y;
    }
    if (S_ISDIR(a.st_mode) != S_ISDIR(b.st_mode))
        return false;
    if (S_ISDIR(a.st_mode)) {
        const auto x = firstLevelTally(from);
        const auto y = x ? firstLevelTally(to) : std::nullopt;
        return x && y && *x == *y;
    }
    if (a.st_size != b.st_size)
        return false;
    // A phone dates what it receives itself and takes no date given to it: its copy is as old as its arrival.
    if (PhoneLocation::isInsidePhone(destination))
        return true;
    const auto nanos = [](const struct timespec& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto difference = nanos(a.st_mtim) - nanos(b.st_mtim);
    const auto distance = difference < difference.zero() ? -difference : difference;
    // Every file system's tolerance is a second or more: only a larger difference needs the file system's type.
    if (distance < std::chrono::seconds(1))
        return true;
    return distance < modificationTolerance(fileSystemTypeOf(to));
}

}  // namespace qv::explorer
