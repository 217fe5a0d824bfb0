#include "ExplorerCore/DiskFileSystem.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>

#include "ExplorerCore/DirectoryStream.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameValidator.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace {

using platform::MountEntry;
using platform::MountTable;
using Change = Unexpected<ChangeFailure>;

QByteArray native(const QString& path)
{
    return FileNameCodec::encode(path);
}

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

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray leafOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder == "/" ? QByteArray("/").append(name) : QByteArray(folder).append('/').append(name);
}

// A name no other process guesses, for the copy that is built before it is moved into place.
QByteArray temporaryName()
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    char text[40];
    std::snprintf(text, sizeof text, ".quorvelle-copy-%016llx", static_cast<unsigned long long>(random()));
    return text;
}

// renameat2 refuses to replace. Where a file system does not know the flag, a file moves by a new link and an
// unlink (the link fails on an existing name); a folder by a rename after a check that the name is free. The
// check and the rename are two steps: an item made at the destination between them would be replaced, a race
// no flag-less call can close.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.constData(), to.constData()) != 0)
            return errno;
        if (::unlink(from.constData()) != 0)
            return errno;
        return 0;
    }
    struct stat there {};
    if (::lstat(to.constData(), &there) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Removes an item and everything below it through directory descriptors; links are removed, never followed.
int removeAt(int dirfd, const char* name)
{
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirfd, name, 0) == 0 ? 0 : errno;
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    {
        const UniqueFd ownedFd(fd);
        const DirectoryStream dir = streamOver(fd);
        if (!dir)
            return errno;
        while (const dirent* d = ::readdir(dir.get())) {
            if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
                continue;
            if (const int error = removeAt(fd, d->d_name))
                return error;
        }
    }
    return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

int removeTree(const QByteArray& path)
{
    return removeAt(AT_FDCWD, path.constData());
}

// ---------------------------------------------------------------------------------------------------------------
// Copying

struct CopyJob {
    std::stop_token stop;
    qint64 chunk;
    const std::function<void()>& chunkCopied;
    bool stopped = false;
    /// Set for the staging copy's top item: its descriptor stays open and locked while the copy is built, so that
    /// another run's sweep can tell it from one a killed run left behind.
    std::optional<UniqueFd>* stagingLock = nullptr;
};

// Holds `fd` (a copy being built) locked for as long as the job keeps it.
void lockStaging(int fd, CopyJob& job)
{
    if (!job.stagingLock)
        return;
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept >= 0 && ::flock(kept, LOCK_EX | LOCK_NB) == 0)
        job.stagingLock->emplace(kept);
    else if (kept >= 0)
        ::close(kept);
    job.stagingLock = nullptr;
}

void copyUserAttributes(int from, int to)
{
    char names[8192];
    const ssize_t length = ::flistxattr(from, names, sizeof names);
    for (ssize_t at = 0; length > 0 && at < length;) {
        const char* name = names + at;
        at += ssize_t(std::strlen(name)) + 1;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        char value[65536];
        const ssize_t n = ::fgetxattr(from, name, value, sizeof value);
        if (n >= 0)
            ::fsetxattr(to, name, value, size_t(n), 0);
    }
}

int copyBytes(int from, int to, qint64 size, CopyJob& job)
{
    // Small files go faster by read and write than through the kernel's copy set-up.
    bool plain = size < (1 << 20);
    qint64 done = 0;
    std::vector<char> buffer;
    while (true) {
        if (job.stop.stop_requested()) {
            job.stopped = true;
            return ECANCELED;
        }
        const size_t want = size_t(std::max<qint64>(job.chunk, 1));
        ssize_t n = -1;
        if (!plain) {
            n = ::copy_file_range(from, nullptr, to, nullptr, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) && done == 0) {
                plain = true;
                continue;
            }
        } else {
            buffer.resize(std::min<size_t>(want, 1 << 20));
            n = ::read(from, buffer.data(), buffer.size());
            if (n > 0) {
                for (ssize_t written = 0; written < n;) {
                    const ssize_t w = ::write(to, buffer.data() + written, size_t(n - written));
                    if (w < 0) {
                        if (errno == EINTR)
                            continue;
                        return errno;
                    }
                    written += w;
                }
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        done += n;
        if (job.chunkCopied)
            job.chunkCopied();
    }
}

int copyItemAt(int fromDir, const char* fromName, int toDir, const char* toName, CopyJob& job);

int copyFolder(int from, int to, CopyJob& job)
{
    const DirectoryStream dir = streamOver(from);
    if (!dir)
        return errno;
    while (true) {
        errno = 0;
        const dirent* d = ::readdir(dir.get());
        if (!d)
            return errno;
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        if (job.stop.stop_requested()) {
            job.stopped = true;
            return ECANCELED;
        }
        if (const int error = copyItemAt(from, d->d_name, to, d->d_name, job))
            return error;
    }
}

// Copies one item: files with their bytes, links as links, folders with their contents, FIFOs made anew. Modes,
// `user.` attributes and times follow; a folder's times are set after its contents, which change them.
int copyItemAt(int fromDir, const char* fromName, int toDir, const char* toName, CopyJob& job)
{
    struct stat st {};
    if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> text(size_t(std::clamp<off_t>(st.st_size, 0, PATH_MAX * 4)) + 2);
        const ssize_t n = ::readlinkat(fromDir, fromName, text.data(), text.size() - 1);
        if (n < 0)
            return errno;
        if (size_t(n) >= text.size() - 1)
            return ENAMETOOLONG;
        text[size_t(n)] = '\0';
        if (::symlinkat(text.data(), toDir, toName) != 0)
            return errno;
        ::utimensat(toDir, toName, times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    if (S_ISFIFO(st.st_mode)) {
        if (::mkfifoat(toDir, toName, st.st_mode & 07777) != 0)
            return errno;
        ::fchmodat(toDir, toName, st.st_mode & 07777, 0);
        ::utimensat(toDir, toName, times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    if (S_ISDIR(st.st_mode)) {
        const int from = ::openat(fromDir, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (from < 0)
            return errno;
        const UniqueFd ownedFrom(from);
        if (::mkdirat(toDir, toName, 0700) != 0)
            return errno;
        const int to = ::openat(toDir, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (to < 0)
            return errno;
        const UniqueFd ownedTo(to);
        lockStaging(to, job);
        if (const int error = copyFolder(from, to, job))
            return error;
        copyUserAttributes(from, to);
        if (::fchmod(to, st.st_mode & 07777) != 0)
            return errno;
        ::futimens(to, times);
        return 0;
    }
    if (!S_ISREG(st.st_mode))
        return ENOTSUP;  // sockets and devices are not copied
    const int from = ::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (from < 0)
        return errno;
    const UniqueFd ownedFrom(from);
    const int to = ::openat(toDir, toName, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (to < 0)
        return errno;
    const UniqueFd ownedTo(to);
    lockStaging(to, job);
    if (const int error = copyBytes(from, to, st.st_size, job))
        return error;
    copyUserAttributes(from, to);
    if (::fchmod(to, st.st_mode & 07777) != 0)
        return errno;
    if (::futimens(to, times) != 0)
        return errno;
    return 0;
}

bool isStagingName(const char* name)
{
    constexpr char prefix[] = ".quorvelle-copy-";
    constexpr size_t prefixLength = sizeof prefix - 1;
    if (std::strncmp(name, prefix, prefixLength) != 0 || std::strlen(name) != prefixLength + 16)
        return false;
    for (const char* c = name + prefixLength; *c; ++c) {
        if (!std::isxdigit(static_cast<unsigned char>(*c)) || std::isupper(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

// A run killed while it built a copy leaves its staging item behind, hidden. The first copy into a folder in this
// process removes such leftovers: items of the staging name that are older than a minute and that no running copy
// holds locked (a copy locks its staging item from the moment it makes it; links and pipes, made in one step, are
// judged by age alone).
void sweepStaleStaging(int folderFd)
{
    // A folder is known by its device, inode and birth time: an inode number is used again once its folder is
    // gone. Where the file system keeps no birth time, a sweep is good for a minute.
    static std::mutex sweptLock;
    static std::map<std::tuple<quint64, quint64, qint64>, time_t> swept;
    struct statx folder {};
    if (::statx(folderFd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &folder) != 0)
        return;
    const bool born = folder.stx_mask & STATX_BTIME;
    const std::tuple key{(quint64(folder.stx_dev_major) << 32) | folder.stx_dev_minor, quint64(folder.stx_ino),
                         born ? qint64(folder.stx_btime.tv_sec) * 1'000'000'000 + folder.stx_btime.tv_nsec : -1};
    const time_t now = ::time(nullptr);
    {
        const std::lock_guard guard(sweptLock);
        if (const auto at = swept.find(key); at != swept.end() && (born || now - at->second < 60))
            return;
        if (swept.size() > 4096)
            swept.clear();
        swept[key] = now;
    }
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    const UniqueFd ownedList(listFd);
    const DirectoryStream dir = streamOver(listFd);
    if (!dir)
        return;
    QList<QByteArray> stale;
    while (const dirent* d = ::readdir(dir.get())) {
        if (!isStagingName(d->d_name))
            continue;
        struct stat st {};
        if (::fstatat(folderFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid()
            || now - st.st_mtime < 60)
            continue;
        if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) {
            const int fd = ::openat(folderFd, d->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            const UniqueFd owned(fd);
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                continue;  // a copy in progress
        }
        stale.append(QByteArray(d->d_name));
    }
    for (const QByteArray& name : stale)
        removeAt(folderFd, name.constData());
}

// Builds the copy under a temporary name in the destination's folder and moves it into place without replacing,
// so no half copy ever stands at the destination. A failure removes the temporary tree.
Expected<void, ChangeFailure> copyInto(const QByteArray& source, const QByteArray& destination, CopyJob& job)
{
    const QByteArray folder = parentOf(destination);
    struct stat there {};
    if (::lstat(destination.constData(), &there) == 0)
        return failed(OperationError::destinationExists);
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        return failed(errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISFIFO(st.st_mode))
        return failed(OperationError::unknown);
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return failed(errno);
    const UniqueFd ownedFolder(folderFd);
    sweepStaleStaging(folderFd);
    std::optional<UniqueFd> stagingLock;
    QByteArray temporary;
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        temporary = temporaryName();
        job.stagingLock = &stagingLock;
        error = copyItemAt(AT_FDCWD, source.constData(), folderFd, temporary.constData(), job);
        if (error == EEXIST) {
            // Only our own name may be taken; anything else that exists belongs to someone.
            struct stat mine {};
            if (::fstatat(folderFd, temporary.constData(), &mine, AT_SYMLINK_NOFOLLOW) != 0)
                break;
            if (job.stopped)
                break;
            removeAt(folderFd, temporary.constData());
        }
    }
    const QByteArray built = joined(folder, temporary);
    if (error != 0) {
        removeAt(folderFd, temporary.constData());
        if (job.stopped)
            return cancelled();
        return error == ENOTSUP ? failed(OperationError::unknown) : failed(error);
    }
    if (const int moved = renameNoReplace(built, destination)) {
        removeAt(folderFd, temporary.constData());
        return failed(moved);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Trash

// A path as the trash records it: each byte that is not unreserved as %XX, the path's bytes taken as bytes (never
// as text), so every other program reads back the name the file system has, UTF-8 or not.
QByteArray trashPercentEncoded(const QByteArray& path)
{
    return path.toPercentEncoding("/");
}

QByteArray trashInfo(const QByteArray& path)
{
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return "[Trash Info]\nPath=" + trashPercentEncoded(path) + "\nDeletionDate=" + when.toLatin1() + "\n";
}

// The trash keeps an item as NAME in files/ and its record as NAME.trashinfo in info/. A name too long for the
// record's file is shortened (its extension kept, with room for a " (999)" that makes it unique); the record's
// path keeps the full name to put it back under.
QString trashLeaf(const QString& leaf)
{
    constexpr qsizetype room = NAME_MAX - qsizetype(sizeof ".trashinfo" - 1) - qsizetype(sizeof " (999)" - 1);
    if (native(leaf).size() <= room)
        return leaf;
    const qsizetype dot = leaf.lastIndexOf(u'.');
    const QString extension = dot > 0 && leaf.size() - dot <= 16 ? leaf.mid(dot) : QString();
    QString stem = leaf.left(leaf.size() - extension.size());
    while (!stem.isEmpty() && native(stem + extension).size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);  // never half a character
    }
    return stem + extension;
}

// The user's own real folder, made 0700 when missing; a link or a foreign folder is refused.
bool ownFolder(const QByteArray& path, bool create)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT || !create)
            return false;
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(path.constData(), &st) != 0)
            return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool trashFolders(const QByteArray& trash)
{
    return ownFolder(trash, true) && ownFolder(trash + "/files", true) && ownFolder(trash + "/info", true);
}

// The device of `path`, or of its nearest ancestor that exists.
std::optional<dev_t> deviceOfNearestFolder(QByteArray path)
{
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st {};
        if (::stat(path.constData(), &st) == 0)
            return st.st_dev;
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/" || path.isEmpty())
            return std::nullopt;
        path = parentOf(path);
    }
    return std::nullopt;
}

// Makes the missing folders of `path`, each 0700 (only this user's data lives there).
bool makeFolders(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno != ENOENT || path == "/" || path.isEmpty())
        return false;
    if (!makeFolders(parentOf(path)))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

bool writeNew(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const UniqueFd owned(fd);
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::unlink(path.constData());
            return false;
        }
        at += n;
    }
    return true;
}

// The first `limit` bytes of the file at `path`; none when it cannot be read.
std::optional<QByteArray> readBounded(const QByteArray& path, qint64 limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    const UniqueFd owned(fd);
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(qint64(sizeof buffer), limit - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

// Drops the item's line from the trash's directorysizes cache (its name percent-encoded, last on the line).
void dropDirectorySize(const QByteArray& trash, const QByteArray& name)
{
    const QByteArray path = trash + "/directorysizes";
    const auto text = readBounded(path, 16 << 20);
    if (!text)
        return;
    const QByteArray encoded = trashPercentEncoded(name);
    QByteArray kept;
    bool changed = false;
    for (const QByteArray& line : text->split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.split(' ').value(2) == encoded) {
            changed = true;
            continue;
        }
        kept += line + '\n';
    }
    if (!changed)
        return;
    const QByteArray temporary = path + '.' + temporaryName();
    if (writeNew(temporary, kept))
        ::rename(temporary.constData(), path.constData());
}

// The item was taken out of a trash: its info file and cached size go with it.
void forgetTrashed(const QByteArray& item)
{
    const auto files = DiskFileSystem::trashDirectoryOf(decoded(item));
    if (!files)
        return;
    const QByteArray trash = parentOf(native(*files));
    const QByteArray name = leafOf(item);
    ::unlink(QByteArray(trash + "/info/" + name + ".trashinfo").constData());
    dropDirectorySize(trash, name);
}

std::optional<MountEntry> mountOf(const QString& mountInfo, const QByteArray& path, quint64 device)
{
    const auto rows = MountTable::read(mountInfo);
    if (!rows)
        return std::nullopt;
    std::optional<MountEntry> best;
    const QString text = decoded(path);
    for (const MountEntry& row : *rows) {
        if (row.device != device || !FilePath::isWithin(text, row.mountPoint))
            continue;
        if (!best || row.mountPoint.size() >= best->mountPoint.size())
            best = row;
    }
    return best;
}

}  // namespace

// -------------------------------------------------------------------------------------------------------------------

std::chrono::nanoseconds DiskFileSystem::modificationTolerance(const QString& fileSystemType)
{
    if (fileSystemType == u"vfat" || fileSystemType == u"msdos")
        return std::chrono::seconds(2);
    return std::chrono::seconds(1);
}

std::optional<QString> DiskFileSystem::trashDirectoryOf(const QString& path)
{
    const QByteArray item = native(FilePath::normalize(path));
    const QByteArray files = parentOf(item);
    if (leafOf(files) != "files" || item == "/" || files == "/")
        return std::nullopt;
    struct stat st {};
    const QByteArray info = parentOf(files) + "/info";
    if (::lstat(info.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return decoded(files);
}

Expected<void, ChangeFailure> DiskFileSystem::copyItem(const QString& source, const QString& destination,
                                                       std::stop_token stop) const
{
    assertOffTheGuiThread();
    if (stop.stop_requested())
        return cancelled();
    CopyJob job{stop, m_environment.copyChunkBytes, m_environment.chunkCopied};
    if (auto copied = copyInto(native(source), native(FilePath::normalize(destination)), job); !copied)
        return copied;
    if (stop.stop_requested())
        return cancelled();
    return {};
}

std::optional<QString> DiskFileSystem::trashFor(const QString& item, bool& relativePaths, QString& topDirectory) const
{
    const QByteArray path = native(item);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    const QByteArray homeTrash = parentOf(native(m_environment.paths.trashFiles()));
    const QByteArray dataHome = parentOf(homeTrash);
    // A new account has no data folder yet: the home trash lies on the file system of its nearest folder that
    // exists, and is made there (data folder and trash 0700) rather than sending the item to a top-level trash.
    if (const auto home = deviceOfNearestFolder(dataHome); home && *home == st.st_dev) {
        relativePaths = false;
        return makeFolders(dataHome) && trashFolders(homeTrash) ? std::optional(decoded(homeTrash)) : std::nullopt;
    }
    const auto mount = mountOf(m_environment.mountInfo, path, st.st_dev);
    if (!mount)
        return std::nullopt;
    const QByteArray top = native(mount->mountPoint);
    const QByteArray uid = QByteArray::number(::geteuid());
    relativePaths = true;
    topDirectory = mount->mountPoint;
    struct stat shared {};
    const QByteArray sharedTrash = joined(top, ".Trash");
    if (::lstat(sharedTrash.constData(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const QByteArray mine = sharedTrash + '/' + uid;
        if (trashFolders(mine))
            return decoded(mine);
    }
    const QByteArray own = joined(top, ".Trash-" + uid);
    if (trashFolders(own))
        return decoded(own);
    return std::nullopt;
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
    const QByteArray info = trashInfo(recorded);
    const QString leaf = trashLeaf(decoded(leafOf(source)));
    for (int attempt = 1; attempt <= NameValidator::lastNumberedSuffix; ++attempt) {
        const QByteArray name = native(NameValidator::nextCandidate(leaf, attempt));
        const QByteArray infoPath = folder + "/info/" + name + ".trashinfo";
        if (!writeNew(infoPath, info)) {
            if (errno == EEXIST)
                continue;
            return failed(OperationError::trashUnavailable);
        }
        const QByteArray target = folder + "/files/" + name;
        const int error = renameNoReplace(source, target);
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
        if (!writeNew(infoPath, trashInfo(from)))
            return failed(errno == EEXIST ? OperationError::destinationExists : classified(errno));
    }
    const auto undoInfo = [&] {
        if (!infoPath.isEmpty())
            ::unlink(infoPath.constData());
    };
    int error = renameNoReplace(from, to);
    if (error == EXDEV) {
        // Between mounts: copy, check the copy, then remove the source; a failure removes only the copy.
        CopyJob job{stop, m_environment.copyChunkBytes, m_environment.chunkCopied};
        if (auto copied = copyInto(from, to, job); !copied) {
            undoInfo();
            return copied;
        }
        if (!verify(decoded(from), decoded(to), stop)) {
            removeTree(to);
            undoInfo();
            return failed(OperationError::verificationFailed);
        }
        error = removeTree(from);
        if (error != 0)
            return failed(error);
    } else if (error != 0) {
        undoInfo();
        return failed(error);
    }
    if (leavesTrash)
        forgetTrashed(from);
    if (stop.stop_requested())
        return cancelled();
    return {};
}

Expected<void, OperationError> DiskFileSystem::removeItem(const QString& path, std::stop_token) const
{
    assertOffTheGuiThread();
    const QByteArray item = native(FilePath::normalize(path));
    if (const int error = removeTree(item))
        return Unexpected(classified(error));
    forgetTrashed(item);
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
    const auto nanos = [](const struct timespec& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto difference = nanos(a.st_mtim) - nanos(b.st_mtim);
    const auto distance = difference < difference.zero() ? -difference : difference;
    return distance < modificationTolerance(fileSystemTypeOf(to));
}

}  // namespace qv::explorer
