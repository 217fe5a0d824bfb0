#include "ExplorerCore/TrashAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <QFile>
#include <QSet>

#include "ExplorerCore/DirectoryStream.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NativePath.h"
#include "ExplorerCore/PlatformPaths.h"
#include "Platform/MountTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

namespace {

// The components after the root, empty ones dropped.
QStringList componentsOf(const QString& path)
{
    return FilePath::normalize(path).split(u'/', Qt::SkipEmptyParts);
}

QString pathOf(const QStringList& components, qsizetype count)
{
    return u'/' + components.first(count).join(u'/');
}

bool isDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isOwnTrashName(QStringView name)
{
    return name.startsWith(u".Trash-") && isDigits(name.mid(7));
}

// How many components the trash's "files" folder has, found from the front; none when the path has none.
std::optional<qsizetype> filesDepth(const QStringList& c)
{
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (isOwnTrashName(c[i]) && i + 1 < c.size() && c[i + 1] == u"files")
            return i + 2;
        if (c[i] == u".Trash" && i + 2 < c.size() && isDigits(c[i + 1]) && c[i + 2] == u"files")
            return i + 3;
    }
    return std::nullopt;
}

// An open folder, closed when it goes.
class Folder final {
public:
    Folder() = default;
    explicit Folder(int fd) : m_fd(fd) {}
    Folder(Folder&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Folder& operator=(Folder&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

// A real folder below `parent`, reached without following a link.
Folder openFolder(int parent, const QByteArray& name)
{
    return Folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool ownedBy(int fd, uint uid, bool sticky = false)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (sticky)
        return (st.st_mode & S_ISVTX) != 0;
    return st.st_uid == uid;
}

bool isSafeVolumeTrash(const QString& folder, uint uid)
{
    const QStringList c = componentsOf(folder);
    const auto depth = filesDepth(c);
    if (!depth || *depth != c.size())
        return false;
    const bool shared = c[c.size() - 2] != QStringLiteral(".Trash-%1").arg(uid);
    const qsizetype topCount = c.size() - (shared ? 3 : 2);
    const Folder top(::open(native(pathOf(c, topCount)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid())
        return false;
    Folder own;
    if (shared) {
        if (c[topCount] != u".Trash" || c[topCount + 1] != QString::number(uid))
            return false;
        const Folder trash = openFolder(top.get(), ".Trash");
        if (!trash.valid() || !ownedBy(trash.get(), uid, true))
            return false;
        own = openFolder(trash.get(), QByteArray::number(uid));
    } else {
        own = openFolder(top.get(), native(c[topCount]));
    }
    if (!own.valid() || !ownedBy(own.get(), uid))
        return false;
    const Folder files = openFolder(own.get(), "files");
    struct stat st {};
    return files.valid() && ::fstat(files.get(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

QList<TrashAccess::MountedVolume> TrashAccess::mountedVolumes(const QString& mountInfo, const PlatformPaths& paths)
{
    const auto rows = platform::MountTable::read(mountInfo);
    if (!rows)
        return {};
    QSet<QString> shown;
    for (const platform::MountEntry& row : DiskFileSystem::shownMounts(*rows, paths))
        shown.insert(row.mountPoint);
    QList<MountedVolume> volumes;
    for (const platform::MountEntry& row : *rows)
        volumes.append(MountedVolume{row.mountPoint, !DiskFileSystem::isNetworkMount(row), row.readOnly,
                                     shown.contains(row.mountPoint)});
    return volumes;
}

QList<TrashAccess::MountedVolume> TrashAccess::mountedVolumes()
{
    return mountedVolumes(QString::fromLatin1(platform::MountTable::kDefaultPath), PlatformPaths::system());
}

QStringList TrashAccess::volumeTrashes(const QList<MountedVolume>& volumes, uint uid, const QString& dataHome)
{
    // The mount holding the data folder is the longest mount point it lies within, whatever the table shows.
    std::optional<QString> homeMount;
    const QString home = FilePath::normalize(dataHome);
    for (const MountedVolume& v : volumes) {
        const QString point = FilePath::normalize(v.path);
        if (FilePath::isWithin(home, point) && (!homeMount || point.size() > homeMount->size()))
            homeMount = point;
    }
    QStringList folders;
    QSet<QString> seen;
    const QString id = QString::number(uid);
    for (const MountedVolume& v : volumes) {
        const QString point = FilePath::normalize(v.path);
        if (seen.contains(point))
            continue;
        seen.insert(point);
        if (!v.isLocal || v.isReadOnly || !v.isShown || point == homeMount)
            continue;
        folders << FilePath::child(point, QStringLiteral(".Trash/%1/files").arg(id))
                << FilePath::child(point, QStringLiteral(".Trash-%1/files").arg(id));
    }
    return folders;
}

QStringList TrashAccess::checkedVolumeTrashes(const QStringList& folders, uint uid)
{
    QStringList kept;
    for (const QString& folder : folders)
        if (isSafeVolumeTrash(folder, uid))
            kept.append(FilePath::normalize(folder));
    return kept;
}

QStringList TrashAccess::mountedVolumeTrashes(const QString& mountInfo, uint uid, const PlatformPaths& paths)
{
    const QString dataHome = *FilePath::parent(*FilePath::parent(paths.trashFiles()));
    return checkedVolumeTrashes(volumeTrashes(mountedVolumes(mountInfo, paths), uid, dataHome), uid);
}

QStringList TrashAccess::mountedVolumeTrashes()
{
    return mountedVolumeTrashes(QString::fromLatin1(platform::MountTable::kDefaultPath), ::geteuid(),
                                PlatformPaths::system());
}

QStringList TrashAccess::emptyingScope(const QString& trash, const std::optional<QString>& userTrash,
                                       const QStringList& volumeTrashes, bool includesVolumes)
{
    const QString path = FilePath::normalize(trash);
    QStringList scope{trash};
    if (!includesVolumes || !userTrash || FilePath::normalize(*userTrash) != path)
        return scope;
    for (const QString& folder : volumeTrashes)
        if (FilePath::normalize(folder) != path)
            scope.append(folder);
    return scope;
}

QStringList TrashAccess::listedVolumeTrashes(const QString& folder, const std::optional<QString>& userTrash,
                                             bool enabled, const QStringList& volumeTrashes)
{
    if (!enabled || !userTrash || FilePath::normalize(folder) != FilePath::normalize(*userTrash))
        return {};
    return emptyingScope(folder, userTrash, volumeTrashes, true).mid(1);
}

std::optional<QString> TrashAccess::root(const QString& item, const std::optional<QString>& userTrash)
{
    if (userTrash && FilePath::isWithin(FilePath::normalize(item), FilePath::normalize(*userTrash)))
        return *userTrash;
    const QStringList c = componentsOf(item);
    if (const auto depth = filesDepth(c))
        return pathOf(c, *depth);
    return std::nullopt;
}

bool TrashAccess::isInside(const QString& item, const std::optional<QString>& trash)
{
    return trash && FilePath::isWithin(FilePath::normalize(item), FilePath::normalize(*trash));
}

bool TrashAccess::isContent(const QString& name)
{
    return name != u".DS_Store";
}

bool TrashAccess::hasContent(const QString& folder)
{
    const DirectoryStream stream = openStream(native(FilePath::normalize(folder)), O_NOFOLLOW);
    if (!stream)
        return false;
    while (const dirent* e = ::readdir(stream.get())) {
        const QByteArray name(e->d_name);
        if (name != "." && name != ".." && isContent(FileNameCodec::decode(name)))
            return true;
    }
    return false;
}

bool TrashAccess::hasContent(const QStringList& folders)
{
    return std::any_of(folders.begin(), folders.end(), [](const QString& f) { return hasContent(f); });
}

std::optional<QString> TrashAccess::volumeName(const QString& trashItem)
{
    const QStringList c = componentsOf(trashItem);
    const auto depth = filesDepth(c);
    if (!depth || *depth + 1 != c.size())
        return std::nullopt;
    const bool shared = !isOwnTrashName(c[*depth - 2]);
    const qsizetype top = *depth - (shared ? 3 : 2);
    if (top < 1)
        return std::nullopt;
    return c[top - 1];
}

bool TrashAccess::needsFullDiskAccess(std::optional<FileSystemError> error, const QString& path,
                                      const std::optional<QString>& userTrash)
{
    return error == FileSystemError::permissionDenied && isInside(path, userTrash);
}

std::optional<TrashAccessStatus> TrashAccess::status(std::optional<FileSystemError> listingError)
{
    if (!listingError)
        return TrashAccessStatus::granted;
    if (*listingError == FileSystemError::permissionDenied)
        return TrashAccessStatus::denied;
    return std::nullopt;
}

}  // namespace qv::explorer
