#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "ExplorerCore/NameWalkRules.h"

namespace qv::explorer {

/// Every Linux location the explorer's rules need, in one place: the user's folders, the trash, the mount
/// parents where volumes appear and the phones folder. `system()` reads the process's environment once; tests
/// build their own from `Folders`. Paths are absolute and normalized.
class PlatformPaths final {
public:
    struct Folders {
        QString home;
        /// The suite's data folder rule (`SatelliteLocations::dataHome()`).
        QString dataHome;
        /// The XDG user folders; none, or the home folder itself, counts as none.
        std::optional<QString> desktop;
        std::optional<QString> videos;
        /// The login name; empty leaves out the per-user mount parents.
        QString userName;
        std::optional<QString> runtimeDirectory;
    };

    /// Two components that precede a phone domain's folder, and the prefix of its name.
    static constexpr const auto& phonesParentComponent = namewalk::phonesParentComponent;
    static constexpr const auto& phonesComponent = namewalk::phonesComponent;
    static constexpr const auto& phoneDomainPrefix = namewalk::phoneDomainPrefix;

    explicit PlatformPaths(Folders folders);

    /// The paths of this process, computed on first use.
    static const PlatformPaths& system();
    static Folders systemFolders();

    QString home() const { return m_folders.home; }
    /// `$XDG_DATA_HOME/Trash/files`: where trashed items of the home trash lie.
    QString trashFiles() const;
    /// `$XDG_DATA_HOME/quorvelle/quick-actions`: the user's quick actions.
    QString quickActionsFolder() const;
    std::optional<QString> desktop() const;
    /// The Videos folder, which stands for a movies folder.
    std::optional<QString> movies() const;
    /// `/media/$USER`, `/run/media/$USER`, `/media`, `/mnt`.
    QStringList mountParents() const;
    /// The longest mount parent that holds the path below it; none for the others and for a parent itself
    /// when no longer one holds it.
    std::optional<QString> mountParent(const QString& path) const;
    /// A folder directly inside its mount parent; a mount parent never is one.
    bool isVolumeRoot(const QString& path) const;
    /// `$XDG_RUNTIME_DIR/quorvelle/phones`, where phone domains are mounted; none without a runtime folder.
    std::optional<QString> phonesFolder() const;

private:
    std::optional<QString> userFolder(const std::optional<QString>& folder) const;

    Folders m_folders;
};

}  // namespace qv::explorer
