#include "ExplorerCore/TreeFolderWatch.h"

#include <QSet>

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

namespace {

// The firmlink prefix of the other platform's data volume; no Linux path has it.
constexpr QStringView kDataVolumePrefix = u"/System/Volumes/Data/";

}  // namespace

TreeFolderWatch::Plan TreeFolderWatch::plan(const QStringList& watching, const QStringList& remoteMounts,
                                            const std::function<QString(const QString&)>& resolve)
{
    QStringList remote;
    for (const QString& mount : remoteMounts)
        remote.append(FilePath::normalize(mount));
    Plan plan;
    for (const QString& folder : watching) {
        const QString path = FilePath::normalize(folder);
        const bool onRemote =
            std::any_of(remote.cbegin(), remote.cend(), [&](const QString& m) { return FilePath::isWithin(path, m); });
        if (onRemote)
            continue;
        plan.folders.insert(path, FilePath::normalize(resolve ? resolve(path) : path));
    }
    QStringList resolved = QSet<QString>(plan.folders.cbegin(), plan.folders.cend()).values();
    resolved.sort();
    for (const QString& path : resolved) {
        const bool inside = std::any_of(resolved.cbegin(), resolved.cend(), [&](const QString& other) {
            return other != path && FilePath::isWithin(path, other);
        });
        if (!inside)
            plan.streamPaths.append(path);
    }
    return plan;
}

QStringList TreeFolderWatch::foldersToReread(const QList<Event>& events, const Plan& plan,
                                             const std::optional<QString>& excluding)
{
    QSet<QString> chosen;
    for (const Event& event : events) {
        if (event.path.isEmpty())
            continue;
        QStringList tried{FilePath::normalize(event.path)};
        if (event.path.startsWith(kDataVolumePrefix))
            tried.append(FilePath::normalize(event.path.mid(20)));
        for (auto it = plan.folders.cbegin(); it != plan.folders.cend(); ++it) {
            for (const QString& path : tried) {
                if (it.value() == path || (event.mustRescan && FilePath::isWithin(it.value(), path)))
                    chosen.insert(it.key());
            }
        }
    }
    if (excluding)
        chosen.remove(FilePath::normalize(*excluding));
    QStringList folders = chosen.values();
    folders.sort();
    return folders;
}

}  // namespace qv::explorer
