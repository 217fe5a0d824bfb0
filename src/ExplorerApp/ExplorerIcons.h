#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QIcon>
#include <QString>
#include <QStyle>

#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/KnownFolder.h"

namespace qv::explorerapp {

/// An icon and the rule that chose it: "known:KIND", "custom", "type:MIME", "path", "generic-folder" or
/// "generic-file", with "+link" after it for a symbolic link shown with the link badge.
struct IconAnswer {
    QIcon icon;
    QString decision;
};

/// The one place that picks file and folder icons. It decides in a fixed order between the theme's icons for
/// MIME types, the generic folder and file icons, the drawn icons of the known folders and a badged icon for
/// symbolic links, and keeps every answer in caches of `cacheLimit` entries. Theme icons are looked up only here
/// (and in the symbol table); missing theme icons fall back on the symbol table's drawings. Main thread.
class IconLookup final {
public:
    static constexpr qsizetype cacheLimit = 512;

    struct Environment {
        /// Which paths are known folders; none: `KnownFolderMap::current()`.
        std::shared_ptr<const explorer::KnownFolderMap> knownFolders;
        /// A theme icon by name; none: `QIcon::fromTheme`.
        std::function<QIcon(const QString&)> themeIcon;
    };

    explicit IconLookup(Environment environment = {});
    ~IconLookup();
    IconLookup(const IconLookup&) = delete;
    IconLookup& operator=(const IconLookup&) = delete;

    /// An item's icon: a link's (badged with its target's icon, or its own when dangling or off local volumes),
    /// a folder's, or its type's, all items of one type sharing one image.
    IconAnswer icon(const explorer::FileEntry& entry);
    /// The icon of a location by path: a known folder's drawing unless it has a custom icon, else by name.
    IconAnswer iconForFile(const QString& path, bool onLocalVolume = true);
    /// A folder's icon: drawn for a known folder, its custom icon (local volumes only), else the generic folder.
    IconAnswer folderIcon(const QString& path, bool onLocalVolume);
    /// The drawn icon of a known folder of `map`; none for any other path, or on a local volume when the folder
    /// has a custom icon.
    std::optional<QIcon> knownFolderIcon(const QString& path, const explorer::KnownFolderMap& map,
                                         bool onLocalVolume) const;
    /// Forgets what the path caches hold for `path` (after its icon changed); the type cache stays.
    void invalidate(const QString& path);

    /// The generic folder and file icons: the widget style's, which the listing shows too.
    QIcon folder() const;
    QIcon genericFile() const;

    struct CacheCounts {
        qsizetype byType = 0;
        qsizetype byPath = 0;
        qsizetype folderByPath = 0;
        qsizetype aliasByPath = 0;
    };
    CacheCounts cacheCounts() const;

    /// The `Icon=` value of the folder's `.directory` desktop entry, the custom-icon marker on Linux; none when
    /// the file is missing, is no regular file, or has no such entry.
    static std::optional<QString> customIconName(const QString& folder);

private:
    struct Caches;
    IconAnswer typeIcon(const QString& mime, const QString& path, bool onLocalVolume);
    IconAnswer pathIcon(const QString& path, bool onLocalVolume);
    IconAnswer linkIcon(const explorer::FileEntry& entry);
    QIcon themedMimeIcon(const QString& mime, bool isFolder) const;
    QIcon genericIcon(QStyle::StandardPixmap standard, const char* symbol) const;
    const explorer::KnownFolderMap& knownFolders() const;

    Environment m_environment;
    std::unique_ptr<Caches> m_caches;
};

/// The process's lookup, for the views.
struct ExplorerIcons {
    static IconLookup& shared();
};

/// An item's kind in words as the views show it: `KindText::text` in the interface language.
struct KindDescription {
    static QString text(const explorer::FileEntry& entry, const QLocale& locale = QLocale());
};

}  // namespace qv::explorerapp
