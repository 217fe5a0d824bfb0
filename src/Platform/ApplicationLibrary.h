#pragma once

#include <expected>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "Platform/DesktopEntryIndex.h"

namespace qv::platform {

/// The suite's one reader of installed applications and of the default application of each MIME type, by the XDG
/// MIME Applications rules: the `mimeapps.list` files of the config folders, then (older places) of the data
/// folders' "applications", each folder's desktop-specific lists ("$desktop-mimeapps.list", for each name of
/// $XDG_CURRENT_DESKTOP) before its plain one. Ids are compared without the ".desktop" suffix that the lists write.
/// MIME types are resolved through QMimeDatabase: an alias means its type, and a type's parents come after it.
class ApplicationLibrary final {
public:
    using Entry = DesktopEntryIndex::Entry;

    struct Folders {
        /// Data folders in order of precedence; each may hold "applications".
        QStringList dataDirs;
        /// Config folders in order of precedence, the user's first.
        QStringList configDirs;
        /// The current desktops' names, lowered, in order.
        QStringList desktops;
    };
    static Folders standardFolders();

    explicit ApplicationLibrary(Folders folders = standardFolders());

    /// Reads the entries (when a folder changed) and the association lists again.
    void refresh();

    /// `id` without a trailing ".desktop".
    static QString normalizedId(QString id);
    /// The association lists that are read, in order of precedence (whether they exist or not).
    QStringList listFiles() const;

    /// What a default lookup leaves out.
    struct DefaultLookup {
        /// The user's own "Default Applications" lines, those of `$XDG_CONFIG_HOME/mimeapps.list` (the first config
        /// folder's plain list): what the system would choose had the user chosen nothing there.
        bool withoutUserDefault = false;
        /// Applications never chosen, in either form of id.
        QStringList leavingOut;
    };

    std::optional<Entry> entry(const QString& id) const;
    /// The first entry named by a "Default Applications" line of the type (then of each parent type) that is
    /// installed and startable; without one, the first of the type's associated applications.
    std::optional<Entry> defaultFor(const QString& mimeType) const;
    std::optional<Entry> defaultFor(const QString& mimeType, const DefaultLookup& lookup) const;
    /// The default first, once, then the other applications associated with the type or a parent type: added
    /// associations in list order, then the entries whose MimeType names it, in discovery order; removed
    /// associations and entries not offered (`DesktopEntryIndex::isOffered`) left out.
    QList<Entry> applicationsFor(const QString& mimeType) const;
    /// Every offered entry in discovery order, for a chooser of applications.
    QList<Entry> offered() const;
    /// The offered and hidden entries whose Categories holds `category` exactly, in discovery order.
    QList<Entry> inCategory(const QString& category) const;

    /// Whether the entry can be started: an Exec line that splits, whose program is an executable file (absolute
    /// or found in PATH), a TryExec that passes, and a terminal emulator installed for an entry that runs in one.
    static bool isStartable(const Entry& entry);

    /// The suite's one rewrite of "Default Applications": the bytes of a `mimeapps.list` with `desktopId` (its
    /// ".desktop" added when missing) as the default of `mimeType`, every other group, key and comment kept.
    /// None when the type is not a MIME type name or the id could break the line (";", "=", a line break).
    static std::optional<QByteArray> withDefaultApplication(const QByteArray& list, const QString& mimeType,
                                                            const QString& desktopId);

private:
    struct Associations {
        bool isUserList = false;
        QHash<QString, QStringList> defaults;
        QHash<QString, QStringList> added;
        QHash<QString, QStringList> removed;
    };
    QStringList typeChain(const QString& mimeType) const;
    QStringList associatedIds(const QString& mimeType) const;

    Folders m_folders;
    DesktopEntryIndex m_index;
    QList<Associations> m_lists;
};

}  // namespace qv::platform
