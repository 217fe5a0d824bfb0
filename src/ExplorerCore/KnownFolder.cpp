#include "ExplorerCore/KnownFolder.h"

#include <QStandardPaths>

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

const KnownFolderMap& KnownFolderMap::current()
{
    static const KnownFolderMap map = [] {
        QHash<QString, KnownFolder> folders;
        const QString home = FilePath::standardized(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
        const std::pair<QStandardPaths::StandardLocation, KnownFolder> locations[] = {
            {QStandardPaths::DesktopLocation, KnownFolder::desktop},
            {QStandardPaths::DocumentsLocation, KnownFolder::documents},
            {QStandardPaths::DownloadLocation, KnownFolder::downloads},
            {QStandardPaths::MoviesLocation, KnownFolder::movies},
            {QStandardPaths::PicturesLocation, KnownFolder::pictures},
            {QStandardPaths::MusicLocation, KnownFolder::music},
            {QStandardPaths::PublicShareLocation, KnownFolder::publicFolder},
        };
        for (const auto& [location, kind] : locations) {
            const QString path = QStandardPaths::writableLocation(location);
            if (path.startsWith(u'/') && FilePath::standardized(path) != home)
                folders.insert(FilePath::standardized(path), kind);
        }
        if (home.startsWith(u'/'))
            folders.insert(home, KnownFolder::home);
        return KnownFolderMap(std::move(folders));
    }();
    return map;
}

std::optional<KnownFolder> KnownFolderMap::kind(const QString& path) const
{
    const auto it = m_folders.constFind(FilePath::normalize(path));
    return it == m_folders.constEnd() ? std::nullopt : std::optional(*it);
}

}  // namespace qv::explorer
