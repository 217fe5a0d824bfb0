#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/PathCrumb.h"
#include "ExplorerCore/PlatformPaths.h"

namespace qv::explorer {

/// The path bar's rules: the crumbs and titles a folder shows, the text its path field starts with, the reading
/// of typed text and the folders that complete it. Paths are texts in the file-name codec's form; titles are the
/// codec's displayed form, so a name that is not UTF-8 shows U+FFFD while its crumb still opens it.
class PathBar final {
public:
    PathBar() = delete;

    /// A storage root with its own title (a connected phone's storage).
    struct MountRoot {
        QString url;
        QString title;
        bool operator==(const MountRoot&) const = default;
    };
    /// A folder's own title, or none (or empty) for its name.
    using FolderTitle = std::function<std::optional<QString>(const QString& folder)>;

    /// The machine crumb, then: the storage root holding the folder (first match by components) and one crumb per
    /// deeper component; or one crumb per component from the root, where the components of a mount parent make
    /// none and the one after it is the volume's crumb. Last, the selected entry when it is not a plain folder and
    /// lies directly in the folder. This computer is one crumb with the machine name. `home` takes no part in the
    /// crumbs; it is there so the bar hands every rule the same inputs.
    static QList<PathCrumb> crumbs(const QString& folder, const QString& machineName, const QString& home,
                                   const std::optional<FileEntry>& selectedFile, const FolderTitle& folderTitle,
                                   const QList<MountRoot>& mountRoots, const QString& machineURL,
                                   const PlatformPaths& paths = PlatformPaths::system());
    /// The title of the last crumb shown without a selection, or the machine name when there is none.
    static QString windowTitle(const QString& folder, const QString& machineName, const QString& home,
                               const FolderTitle& folderTitle, const QList<MountRoot>& mountRoots,
                               const PlatformPaths& paths = PlatformPaths::system());
    /// Empty for This computer; the selected entry's path when it would be a crumb; else the folder's path, as is,
    /// so that committing it unchanged opens the same folder.
    static QString editingText(const QString& folder, const std::optional<FileEntry>& selectedFile);

    /// The path the text names: "~" and "~/..." from home, "/..." from the root, anything else from `relativeTo`;
    /// "." and ".." removed, no trailing "/". None for blank text, and for text with NUL, which no Linux path holds.
    /// Existence is not checked.
    static std::optional<QString> resolve(const QString& text, const QString& relativeTo, const QString& home);

    static constexpr qsizetype maximumCompletionMatches = 20;
    /// The plain folders (not packages) whose name begins with `component`, letter case ignored, in the listing's
    /// name order, at most 20.
    static QList<FileEntry> completionMatches(const QString& component, const QList<FileEntry>& entries);
};

}  // namespace qv::explorer
