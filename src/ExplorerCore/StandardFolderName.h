#pragma once

#include <optional>

#include <QString>

namespace qv::explorer {

/// The explorer's own titles for the trash, the desktop and the videos folder.
class StandardFolderName final {
public:
    StandardFolderName() = delete;

    /// This process's folders (`PlatformPaths::system()`), computed once.
    static std::optional<QString> currentDesktop();
    static std::optional<QString> currentTrash();
    static std::optional<QString> currentMovies();

    /// The title of the first folder, trash, then desktop, then movies, whose normalized path equals the item's;
    /// none when no folder is given or none matches.
    static std::optional<QString> override(const QString& item, const std::optional<QString>& desktop,
                                           const std::optional<QString>& trash, const std::optional<QString>& movies,
                                           const std::optional<QString>& language = std::nullopt);
    /// The trash's title when the trash is given and its normalized path is the folder's; none otherwise.
    static std::optional<QString> trashTitle(const QString& folder, const std::optional<QString>& trash,
                                             const std::optional<QString>& language = std::nullopt);
};

}  // namespace qv::explorer
