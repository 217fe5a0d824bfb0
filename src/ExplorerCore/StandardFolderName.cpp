#include "ExplorerCore/StandardFolderName.h"

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/PlatformPaths.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

std::optional<QString> StandardFolderName::currentDesktop()
{
    static const std::optional<QString> folder = PlatformPaths::system().desktop();
    return folder;
}

std::optional<QString> StandardFolderName::currentTrash()
{
    static const std::optional<QString> folder = PlatformPaths::system().trashFiles();
    return folder;
}

std::optional<QString> StandardFolderName::currentMovies()
{
    static const std::optional<QString> folder = PlatformPaths::system().movies();
    return folder;
}

std::optional<QString> StandardFolderName::override(const QString& item, const std::optional<QString>& desktop,
                                                    const std::optional<QString>& trash,
                                                    const std::optional<QString>& movies,
                                                    const std::optional<QString>& language)
{
    const QString path = FilePath::normalize(item);
    const std::pair<const std::optional<QString>*, const char*> rows[] = {
        {&trash, "explorer.tree.trash"},
        {&desktop, "explorer.folder.desktop"},
        {&movies, "explorer.folder.movies"},
    };
    for (const auto& [folder, key] : rows)
        if (*folder && FilePath::normalize(**folder) == path)
            return L::string(QString::fromLatin1(key), language);
    return std::nullopt;
}

std::optional<QString> StandardFolderName::trashTitle(const QString& folder, const std::optional<QString>& trash,
                                                      const std::optional<QString>& language)
{
    if (!trash || FilePath::normalize(*trash) != FilePath::normalize(folder))
        return std::nullopt;
    return L::string(QStringLiteral("explorer.tree.trash"), language);
}

}  // namespace qv::explorer
