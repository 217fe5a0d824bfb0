#include "ExplorerCore/DiskCopy.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <span>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

#include "ExplorerCore/DirectoryStream.h"
#include "ExplorerCore/FileSystemService.h"

namespace qv::explorer {

using diskcopy::CopyJob;

namespace {

using CopyChange = Unexpected<ChangeFailure>;

CopyChange copyFailed(int error)
{
    return Unexpected(ChangeFailure(mapped(posixError(error))));
}

CopyChange copyFailed(OperationError error)
{
    return Unexpected(ChangeFailure(error));
}

CopyChange copyCancelled()
{
    return Unexpected(ChangeFailure(Cancelled{}));
}

QByteArray copyParentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray copyJoined(const QByteArray& folder, const QByteArray& name)
{
    return folder == "/" ? QByteArray("/").append(name) : QByteArray(folder).append('/').append(name);
}

// A name no other process guesses, for the copy that is built before it is moved into place.
QByteArray stagingName()
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    char text[40];
    std::snprintf(text, sizeof text, ".quorvelle-copy-%016llx", static_cast<unsigned long long>(random()));
    return text;
}

// Removes an item and everything below it through directory descriptors; links are removed, never followed.
int removeTreeAt(int dirfd, const char* name)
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
            if (const int error = removeTreeAt(fd, d->d_name))
                return error;
        }
    }
    return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Holds `fd` (a copy being built) locked for as long as the job keeps it.
void lockStagingItem(int fd, CopyJob& job)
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

void copyUserAttributesOf(int from, int to)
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

void itemCopied(CopyJob& job)
{
    if (job.observer)
        job.observer->written(0, 1);
}

int copyFileBytes(int from, int to, qint64 size, CopyJob& job)
{
    // Small files go faster by read and write than through the kernel's copy set-up.
    bool plain = size < (1 << 20);
    qint64 done = 0;
    // Files up to 64 KiB are read through the stack: a buffer taken from the heap and given back for every file
    // makes the heap grow and shrink, and each page it grows by is faulted in anew.
    std::array<char, 64 * 1024> local;
    std::vector<char> heap;
    std::span<char> buffer;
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
            // Room for the whole of a small file and the read that finds its end: a buffer of the chunk's size
            // would be cleared for every file, which costs more than the copy.
            if (buffer.empty()) {
                const size_t room = std::min<size_t>(want, size_t(std::clamp<qint64>(size + 1, 4096, 1 << 20)));
                if (room <= local.size()) {
                    buffer = std::span(local).first(room);
                } else {
                    heap.resize(room);
                    buffer = heap;
                }
            }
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
        if (job.observer)
            job.observer->written(n, 0);
        if (job.chunkCopied)
            job.chunkCopied();
    }
}

int copyTreeItemAt(int fromDir, const char* fromName, int toDir, const char* toName, CopyJob& job);

int copyFolderContents(int from, int to, CopyJob& job)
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
        if (const int error = copyTreeItemAt(from, d->d_name, to, d->d_name, job))
            return error;
    }
}

// Copies one item: files with their bytes, links as links, folders with their contents, FIFOs made anew. Modes,
// `user.` attributes and times follow; a folder's times are set after its contents, which change them.
int copyTreeItemAt(int fromDir, const char* fromName, int toDir, const char* toName, CopyJob& job)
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
        itemCopied(job);
        return 0;
    }
    if (S_ISFIFO(st.st_mode)) {
        if (::mkfifoat(toDir, toName, st.st_mode & 07777) != 0)
            return errno;
        ::fchmodat(toDir, toName, st.st_mode & 07777, 0);
        ::utimensat(toDir, toName, times, AT_SYMLINK_NOFOLLOW);
        itemCopied(job);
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
        lockStagingItem(to, job);
        if (const int error = copyFolderContents(from, to, job))
            return error;
        copyUserAttributesOf(from, to);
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
    UniqueFd ownedTo(to);
    lockStagingItem(to, job);
    if (const int error = copyFileBytes(from, to, st.st_size, job))
        return error;
    copyUserAttributesOf(from, to);
    if (::fchmod(to, st.st_mode & 07777) != 0)
        return errno;
    if (::futimens(to, times) != 0)
        return errno;
    // A phone answers the close once it has the file, or with why it has not: only then is the item copied.
    if (job.observer)
        job.observer->sending();
    if (const int closed = ownedTo.close())
        return closed;
    itemCopied(job);
    return 0;
}

bool isStagingItemName(const char* name)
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
void sweepStaleStagingIn(const QByteArray& folderPath)
{
    // A folder is known by its device, inode and birth time: an inode number is used again once its folder is
    // gone. Where the file system keeps no birth time, a sweep is good for a minute.
    static std::mutex sweptLock;
    static std::map<std::tuple<quint64, quint64, qint64>, time_t> swept;
    struct statx folder {};
    if (::statx(AT_FDCWD, folderPath.constData(), 0, STATX_INO | STATX_BTIME, &folder) != 0)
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
    // Opened only for a sweep: most copies into a folder are not its first.
    const int folderFd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    const UniqueFd ownedFolder(folderFd);
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    const UniqueFd ownedList(listFd);
    const DirectoryStream dir = streamOver(listFd);
    if (!dir)
        return;
    QList<QByteArray> stale;
    while (const dirent* d = ::readdir(dir.get())) {
        if (!isStagingItemName(d->d_name))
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
        removeTreeAt(folderFd, name.constData());
}

// A file is built as an unnamed file in the destination's folder and given its name once whole: the name appears
// only for a complete copy, a killed run leaves nothing behind, and the folder changes once (an entry made) instead
// of three times (the staging name made, renamed and its old entry dropped), which in a large folder is most of the
// cost of a small file. None where the file system or the kernel has no unnamed files: the caller stages instead.
// By paths, not through a descriptor of the folder: opening and closing it would be two more calls per file.
std::optional<int> copyFileAsUnnamed(const QByteArray& folder, const QByteArray& source, const QByteArray& destination,
                                     CopyJob& job)
{
    const int from = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (from < 0)
        return errno == ELOOP ? std::nullopt : std::optional(errno);
    const UniqueFd ownedFrom(from);
    struct stat st {};
    if (::fstat(from, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return std::nullopt;  // changed since it was looked at: the general path decides
    const int to = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (to < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS)
            return std::nullopt;
        return errno;
    }
    const UniqueFd ownedTo(to);
    if (const int error = copyFileBytes(from, to, st.st_size, job))
        return error;
    copyUserAttributesOf(from, to);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(to, st.st_mode & 07777) != 0 || ::futimens(to, times) != 0)
        return errno;
    // Linking by the descriptor's /proc name needs no privilege; linking the descriptor itself does.
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", to);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, destination.constData(), AT_SYMLINK_FOLLOW) == 0) {
        itemCopied(job);
        return 0;
    }
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return errno;
    if (::linkat(to, "", AT_FDCWD, destination.constData(), AT_EMPTY_PATH) == 0) {
        itemCopied(job);
        return 0;
    }
    return errno == EPERM || errno == ENOENT ? std::nullopt : std::optional(errno);
}

}  // namespace

// renameat2 refuses to replace. Where a file system does not know the flag, a file moves by a new link and an
// unlink (the link fails on an existing name); a folder, and a file where links are refused, by a rename after a
// check that the name is free. The
// check and the rename are two steps: an item made at the destination between them would be replaced, a race
// no flag-less call can close.
int diskcopy::renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.constData(), to.constData()) == 0)
            return ::unlink(from.constData()) == 0 ? 0 : errno;
        // Without links (a phone) the check and the rename below stand in, and a name refused says so again.
        if (errno != EPERM)
            return errno;
    }
    struct stat there {};
    if (::lstat(to.constData(), &there) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

int diskcopy::removeTree(const QByteArray& path)
{
    return removeTreeAt(AT_FDCWD, path.constData());
}

// Builds the copy under a temporary name in the destination's folder and moves it into place without replacing,
// so no half copy ever stands at the destination. A failure removes the temporary tree.
Expected<void, ChangeFailure> diskcopy::copyInto(const QByteArray& source, const QByteArray& destination, CopyJob& job)
{
    const QByteArray folder = copyParentOf(destination);
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        return copyFailed(errno);
    // A file's name is taken by a link that refuses an existing name; anything else is checked first.
    struct stat there {};
    if (!S_ISREG(st.st_mode) && ::lstat(destination.constData(), &there) == 0)
        return copyFailed(OperationError::destinationExists);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISFIFO(st.st_mode))
        return copyFailed(OperationError::unknown);
    sweepStaleStagingIn(folder);
    if (S_ISREG(st.st_mode)) {
        if (const std::optional<int> error = copyFileAsUnnamed(folder, source, destination, job)) {
            if (*error == 0)
                return {};
            if (job.stopped)
                return copyCancelled();
            return *error == EEXIST ? copyFailed(OperationError::destinationExists) : copyFailed(*error);
        }
    }
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return copyFailed(errno);
    const UniqueFd ownedFolder(folderFd);
    std::optional<UniqueFd> stagingLock;
    QByteArray temporary;
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        temporary = stagingName();
        job.stagingLock = &stagingLock;
        error = copyTreeItemAt(AT_FDCWD, source.constData(), folderFd, temporary.constData(), job);
        if (error == EEXIST) {
            // Only our own name may be taken; anything else that exists belongs to someone.
            struct stat mine {};
            if (::fstatat(folderFd, temporary.constData(), &mine, AT_SYMLINK_NOFOLLOW) != 0)
                break;
            if (job.stopped)
                break;
            removeTreeAt(folderFd, temporary.constData());
        }
    }
    const QByteArray built = copyJoined(folder, temporary);
    if (error != 0) {
        removeTreeAt(folderFd, temporary.constData());
        if (job.stopped)
            return copyCancelled();
        return error == ENOTSUP ? copyFailed(OperationError::unknown) : copyFailed(error);
    }
    if (const int moved = renameNoReplace(built, destination)) {
        removeTreeAt(folderFd, temporary.constData());
        // The copy stands whole under its temporary name: a name the destination will not take is what is left.
        return moved == EINVAL ? copyFailed(OperationError::nameRefused) : copyFailed(moved);
    }
    return {};
}

}  // namespace qv::explorer
