#include "ExplorerCore/PathBar.h"

#include <algorithm>

#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/TrashAccess.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

namespace {

qsizetype componentCount(const QString& standardized)
{
    return standardized == u"/" ? 0 : standardized.count(u'/');
}

// The path of the first `count` components.
QString prefixPath(const QStringList& components, qsizetype count)
{
    return QStringLiteral("/") + components.first(count).join(u'/');
}

QString nameTitle(const QString& component)
{
    return FileNameCodec::displayed(component);
}

bool isPlainFolder(const FileEntry& e)
{
    return e.isDirectory && !e.isPackage;
}

bool showsAsCrumb(const QString& folder, const std::optional<FileEntry>& selected)
{
    if (!selected || isPlainFolder(*selected))
        return false;
    const auto parent = FilePath::parent(FilePath::standardized(selected->id));
    return parent && *parent == folder;
}

// The longest mount parent holding the path or equal to it.
std::optional<QString> enclosingMountParent(const QString& path, const PlatformPaths& paths)
{
    std::optional<QString> best;
    for (const QString& parent : paths.mountParents())
        if (FilePath::isWithin(path, parent) && (!best || parent.size() > best->size()))
            best = parent;
    return best;
}

// A volume's own trash reads as the home trash does: its storage folders (".Trash-1000" and "files", or ".Trash",
// "1000" and "files") make one crumb, the trash, right after the folder that holds them.
void foldVolumeTrash(const QString& path, const QStringList& components, QList<PathCrumb>& crumbs)
{
    const std::optional<QString> files = TrashAccess::root(path, std::nullopt);
    if (!files)
        return;
    const qsizetype end = componentCount(*files);
    const qsizetype storage = components.at(end - 2).startsWith(u".Trash-") ? 2 : 3;
    QStringList folded;
    for (qsizetype count = end - storage + 1; count < end; ++count)
        folded.append(prefixPath(components, count));
    crumbs.removeIf([&](const PathCrumb& crumb) { return folded.contains(crumb.url); });
    for (PathCrumb& crumb : crumbs)
        if (crumb.url == *files)
            crumb.title = L::string(QStringLiteral("explorer.tree.trash"));
}

}  // namespace

QList<PathCrumb> PathBar::crumbs(const QString& folder, const QString& machineName, const QString& home,
                                 const std::optional<FileEntry>& selectedFile, const FolderTitle& folderTitle,
                                 const QList<MountRoot>& mountRoots, const QString& machineURL,
                                 const PlatformPaths& paths)
{
    Q_UNUSED(home);
    if (ComputerLocation::isComputer(folder))
        return {PathCrumb{machineName, QString::fromLatin1(ComputerLocation::url), false}};
    QList<PathCrumb> crumbs{PathCrumb{machineName, machineURL, false}};
    const QString path = FilePath::standardized(folder);
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);

    const auto root = std::find_if(mountRoots.begin(), mountRoots.end(), [&](const MountRoot& r) {
        const QString rootPath = FilePath::standardized(r.url);
        // A root without components would hold every path.
        return rootPath.startsWith(u'/') && rootPath != u"/" && FilePath::isWithin(path, rootPath);
    });
    if (root != mountRoots.end()) {
        const QString rootPath = FilePath::standardized(root->url);
        crumbs.append(PathCrumb{root->title, rootPath, false});
        for (qsizetype i = componentCount(rootPath); i < components.size(); ++i)
            crumbs.append(PathCrumb{nameTitle(components[i]), prefixPath(components, i + 1), false});
    } else {
        const auto mountParent = enclosingMountParent(path, paths);
        for (qsizetype i = mountParent ? componentCount(*mountParent) : 0; i < components.size(); ++i) {
            const QString url = prefixPath(components, i + 1);
            const auto own = folderTitle ? folderTitle(url) : std::nullopt;
            crumbs.append(PathCrumb{own && !own->isEmpty() ? *own : nameTitle(components[i]), url, false});
        }
        foldVolumeTrash(path, components, crumbs);
    }

    if (showsAsCrumb(path, selectedFile))
        crumbs.append(PathCrumb{nameTitle(selectedFile->name), FilePath::standardized(selectedFile->id), true});
    return crumbs;
}

QString PathBar::windowTitle(const QString& folder, const QString& machineName, const QString& home,
                             const FolderTitle& folderTitle, const QList<MountRoot>& mountRoots,
                             const PlatformPaths& paths)
{
    const QList<PathCrumb> shown =
        crumbs(folder, machineName, home, std::nullopt, folderTitle, mountRoots, QString(), paths);
    return shown.isEmpty() ? machineName : shown.last().title;
}

QString PathBar::editingText(const QString& folder, const std::optional<FileEntry>& selectedFile)
{
    if (ComputerLocation::isComputer(folder))
        return {};
    const QString path = FilePath::standardized(folder);
    return showsAsCrumb(path, selectedFile) ? FilePath::standardized(selectedFile->id) : path;
}

std::optional<QString> PathBar::resolve(const QString& text, const QString& relativeTo, const QString& home)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QChar(0)))
        return std::nullopt;
    if (trimmed == u"~")
        return FilePath::standardized(home);
    QString start;
    QStringView rest;
    if (trimmed.startsWith(u"~/")) {
        start = home;
        rest = QStringView(trimmed).sliced(2);
    } else if (trimmed.startsWith(u'/')) {
        start = QStringLiteral("/");
        rest = QStringView(trimmed).sliced(1);
    } else {
        start = relativeTo;
        rest = trimmed;
    }
    while (rest.startsWith(u'/'))
        rest = rest.sliced(1);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return FilePath::standardized(rest.isEmpty() ? start : FilePath::child(start, rest));
}

QList<FileEntry> PathBar::completionMatches(const QString& component, const QList<FileEntry>& entries)
{
    // Filtered before sorting, so a keystroke in a large folder sorts only the few names that match.
    QList<FileEntry> matches;
    for (const FileEntry& e : entries)
        if (isPlainFolder(e) && e.name.startsWith(component, Qt::CaseInsensitive))
            matches.append(e);
    std::stable_sort(matches.begin(), matches.end(), [](const FileEntry& a, const FileEntry& b) {
        const int order = DirectoryListing::compareNames(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    if (matches.size() > maximumCompletionMatches)
        matches.resize(maximumCompletionMatches);
    return matches;
}

}  // namespace qv::explorer
