#include "ExplorerCore/DiskTrashRecords.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "Platform/MountTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace {

using platform::MountEntry;
using platform::MountTable;

QByteArray trashNative(const QString& path)
{
    return FileNameCodec::encode(path);
}

QString trashDecoded(const QByteArray& path)
{
    return FileNameCodec::decode(path);
}

QByteArray trashParentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray trashLeafOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray trashJoined(const QByteArray& folder, const QByteArray& name)
{
    return folder == "/" ? QByteArray("/").append(name) : QByteArray(folder).append('/').append(name);
}

// A path as the trash records it: each byte that is not unreserved as %XX, the path's bytes taken as bytes (never
// as text), so every other program reads back the name the file system has, UTF-8 or not.
QByteArray trashPercentEncoded(const QByteArray& path)
{
    return path.toPercentEncoding("/");
}

QByteArray trashInfoText(const QByteArray& path)
{
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return "[Trash Info]\nPath=" + trashPercentEncoded(path) + "\nDeletionDate=" + when.toLatin1() + "\n";
}

// The trash keeps an item as NAME in files/ and its record as NAME.trashinfo in info/. A name too long for the
// record's file is shortened (its extension kept, with room for a " (999)" that makes it unique); the record's
// path keeps the full name to put it back under.
QString shortenedTrashLeaf(const QString& leaf)
{
    constexpr qsizetype room = NAME_MAX - qsizetype(sizeof ".trashinfo" - 1) - qsizetype(sizeof " (999)" - 1);
    if (trashNative(leaf).size() <= room)
        return leaf;
    const qsizetype dot = leaf.lastIndexOf(u'.');
    const QString extension = dot > 0 && leaf.size() - dot <= 16 ? leaf.mid(dot) : QString();
    QString stem = leaf.left(leaf.size() - extension.size());
    while (!stem.isEmpty() && trashNative(stem + extension).size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);  // never half a character
    }
    return stem + extension;
}

// The user's own real folder, made 0700 when missing; a link or a foreign folder is refused.
bool ownTrashFolder(const QByteArray& path, bool create)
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

bool makeTrashFolders(const QByteArray& trash)
{
    return ownTrashFolder(trash, true) && ownTrashFolder(trash + "/files", true)
           && ownTrashFolder(trash + "/info", true);
}

// The device of `path`, or of its nearest ancestor that exists.
std::optional<dev_t> deviceOfNearestTrashFolder(QByteArray path)
{
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st {};
        if (::stat(path.constData(), &st) == 0)
            return st.st_dev;
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/" || path.isEmpty())
            return std::nullopt;
        path = trashParentOf(path);
    }
    return std::nullopt;
}

// Makes the missing folders of `path`, each 0700 (only this user's data lives there).
bool makeDataFolders(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno != ENOENT || path == "/" || path.isEmpty())
        return false;
    if (!makeDataFolders(trashParentOf(path)))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

bool writeNewTrashFile(const QByteArray& path, const QByteArray& bytes)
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
std::optional<QByteArray> readTrashFile(const QByteArray& path, qint64 limit)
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
void dropTrashedFolderSize(const QByteArray& trash, const QByteArray& name)
{
    const QByteArray path = trash + "/directorysizes";
    const auto text = readTrashFile(path, 16 << 20);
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
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    const UniqueFd owned(fd);
    for (qsizetype at = 0; at < kept.size();) {
        const ssize_t n = ::write(fd, kept.constData() + at, size_t(kept.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::unlink(temporary.constData());
            return;
        }
        at += n;
    }
    if (::fchmod(fd, 0600) != 0 || ::rename(temporary.constData(), path.constData()) != 0)
        ::unlink(temporary.constData());
}

void forgetTrashedItem(const QByteArray& item)
{
    const auto files = DiskFileSystem::trashDirectoryOf(trashDecoded(item));
    if (!files)
        return;
    const QByteArray trash = trashParentOf(trashNative(*files));
    const QByteArray name = trashLeafOf(item);
    ::unlink(QByteArray(trash + "/info/" + name + ".trashinfo").constData());
    dropTrashedFolderSize(trash, name);
}

std::optional<MountEntry> trashMountOf(const QString& mountInfo, const QByteArray& path, quint64 device)
{
    const auto rows = MountTable::read(mountInfo);
    if (!rows)
        return std::nullopt;
    std::optional<MountEntry> best;
    const QString text = trashDecoded(path);
    for (const MountEntry& row : *rows) {
        if (row.device != device || !FilePath::isWithin(text, row.mountPoint))
            continue;
        if (!best || row.mountPoint.size() >= best->mountPoint.size())
            best = row;
    }
    return best;
}

}  // namespace

QByteArray trashrecords::record(const QByteArray& path)
{
    return trashInfoText(path);
}

QString trashrecords::keptName(const QString& leaf)
{
    return shortenedTrashLeaf(leaf);
}

bool trashrecords::writeNewFile(const QByteArray& path, const QByteArray& bytes)
{
    return writeNewTrashFile(path, bytes);
}

void trashrecords::forget(const QByteArray& path)
{
    forgetTrashedItem(path);
}

std::optional<QString> DiskFileSystem::trashDirectoryOf(const QString& path)
{
    const QByteArray item = trashNative(FilePath::normalize(path));
    const QByteArray files = trashParentOf(item);
    if (trashLeafOf(files) != "files" || item == "/" || files == "/")
        return std::nullopt;
    struct stat st {};
    const QByteArray info = trashParentOf(files) + "/info";
    if (::lstat(info.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return trashDecoded(files);
}

std::optional<QString> DiskFileSystem::trashFor(const QString& item, bool& relativePaths, QString& topDirectory) const
{
    const QByteArray path = trashNative(item);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    const QByteArray homeTrash = trashParentOf(trashNative(m_environment.paths.trashFiles()));
    const QByteArray dataHome = trashParentOf(homeTrash);
    // A new account has no data folder yet: the home trash lies on the file system of its nearest folder that
    // exists, and is made there (data folder and trash 0700) rather than sending the item to a top-level trash.
    if (const auto home = deviceOfNearestTrashFolder(dataHome); home && *home == st.st_dev) {
        relativePaths = false;
        return makeDataFolders(dataHome) && makeTrashFolders(homeTrash) ? std::optional(trashDecoded(homeTrash))
                                                                        : std::nullopt;
    }
    const auto mount = trashMountOf(m_environment.mountInfo, path, st.st_dev);
    if (!mount)
        return std::nullopt;
    const QByteArray top = trashNative(mount->mountPoint);
    const QByteArray uid = QByteArray::number(::geteuid());
    relativePaths = true;
    topDirectory = mount->mountPoint;
    struct stat shared {};
    const QByteArray sharedTrash = trashJoined(top, ".Trash");
    if (::lstat(sharedTrash.constData(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const QByteArray mine = sharedTrash + '/' + uid;
        if (makeTrashFolders(mine))
            return trashDecoded(mine);
    }
    const QByteArray own = trashJoined(top, ".Trash-" + uid);
    if (makeTrashFolders(own))
        return trashDecoded(own);
    return std::nullopt;
}

}  // namespace qv::explorer
