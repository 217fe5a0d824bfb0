#include "ExplorerCore/Shortcut.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameValidator.h"
#include "ExplorerCore/NativePath.h"
#include "ExplorerCore/OperationError.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/PlatformPaths.h"
#include "Platform/MountTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

namespace {

QSet<QString> namesIn(const QString& folder)
{
    QSet<QString> names;
    DIR* stream = ::opendir(native(folder).constData());
    if (!stream)
        return names;
    while (const dirent* e = ::readdir(stream)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.insert(FileNameCodec::decode(name));
    }
    ::closedir(stream);
    return names;
}

}  // namespace

std::optional<Shortcut::TargetError> Shortcut::targetError(const QString& text, const QString& folder,
                                                           const QString& home)
{
    QStringList points;
    for (const platform::MountEntry& row : platform::MountTable::read().value_or(QList<platform::MountEntry>{}))
        points << row.mountPoint;
    return targetError(text, folder, home, PlatformPaths::system(), points);
}

std::optional<Shortcut::TargetError> Shortcut::targetError(const QString& text, const QString& folder,
                                                           const QString& home, const PlatformPaths& paths,
                                                           const QStringList& mountPoints)
{
    const auto resolved = PathBar::resolve(text, folder, home);
    if (!resolved)
        return TargetError::empty;
    const QString path = FilePath::standardized(*resolved);
    if (path == u"/" || paths.isVolumeRoot(path))
        return TargetError::volumeRoot;
    for (const QString& point : mountPoints)
        if (FilePath::standardized(point) == path)
            return TargetError::volumeRoot;
    return std::nullopt;
}

QString Shortcut::name(const QString& name, bool isDirectory, const QString& suffix, const QSet<QString>& existing)
{
    const QString base = isDirectory ? name : NameValidator::splitExtension(name).stem;
    return NameValidator::uniqueName(base + QStringLiteral(" - ") + suffix, existing);
}

Expected<QString, SuiteError> Shortcut::create(const QString& target, const QString& folder, const QString& suffix)
{
    const QString targetPath = FilePath::standardized(target);
    struct stat st {};
    if (::stat(native(targetPath).constData(), &st) != 0)
        return Unexpected(posixError(errno));
    // No directory is a package on Linux: every folder is named as a folder.
    const QString chosen = name(leafName(targetPath), S_ISDIR(st.st_mode), suffix, namesIn(folder));
    const QString destination = FilePath::child(folder, chosen);
    struct stat existing {};
    if (::lstat(native(destination).constData(), &existing) == 0)
        return Unexpected(asSuiteError(OperationError::destinationExists));
    const int dirfd = ::open(native(FilePath::normalize(folder)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return Unexpected(posixError(errno));
    const int made = ::symlinkat(native(targetPath).constData(), dirfd, native(chosen).constData());
    const int error = errno;
    ::close(dirfd);
    if (made != 0)
        return Unexpected(error == EEXIST ? asSuiteError(OperationError::destinationExists) : posixError(error));
    return destination;
}

Expected<QString, SuiteError> Shortcut::create(const QString& target, const QString& suffix)
{
    const auto parent = FilePath::parent(FilePath::standardized(target));
    if (!parent)
        return Unexpected(posixError(EINVAL));
    return create(target, *parent, suffix);
}

Expected<Shortcut::ResolvedAlias, Shortcut::ResolveError> Shortcut::resolve(const QString& path)
{
    QString target = FilePath::normalize(path);
    struct stat st {};
    if (::lstat(native(target).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(native(target).constData(), resolved))
            return Unexpected(ResolveError::broken);
        target = FileNameCodec::decode(resolved);
    }
    if (::stat(native(target).constData(), &st) != 0)
        return Unexpected(ResolveError::broken);
    if (S_ISDIR(st.st_mode))
        return ResolvedAlias(Folder{target});
    return ResolvedAlias(File{target});
}

}  // namespace qv::explorer
