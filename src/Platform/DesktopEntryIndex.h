#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace qv::platform {

/// The desktop entries of the installed applications, by desktop-file id without the ".desktop" suffix: the entry
/// ".../applications/kde/org.kde.Foo.desktop" has the id "kde-org.kde.Foo". Where two data folders hold the same
/// id the earlier folder wins, as in the XDG menu rules. Hidden entries are left out; a file that is no entry at all
/// (no [Desktop Entry] group, no Type or no Name: garbage or half written) is skipped with a line in the log.
/// NoDisplay entries stay (a window still belongs to its application); lists of applications to choose from
/// leave them out through `isOffered`.
class DesktopEntryIndex final {
public:
    struct Entry {
        QString id;
        QString name;
        QString startupWMClass;
        /// A theme icon name or an absolute file path; empty when the entry names none.
        QString icon;
        /// The entry's file; empty for an entry parsed from bytes.
        QString file;
        bool noDisplay = false;
        QString tryExec;
        QStringList mimeTypes;
        QStringList categories;
        /// The Exec value with its string escapes resolved; split it with `DesktopEntry::splitExec`.
        QString exec;
        /// Terminal=true: a program that reads and writes a terminal, started only inside one.
        bool terminal = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    /// `dataDirs` in order of precedence; each holds an "applications" folder.
    explicit DesktopEntryIndex(QStringList dataDirs = standardDataDirs());

    /// `XdgDirs::dataSearchPath()`: $XDG_DATA_HOME, then $XDG_DATA_DIRS, relative entries ignored.
    static QStringList standardDataDirs();
    /// Whether a user may be offered the entry to open files with: shown, with an Exec line, and its TryExec (when
    /// it names one) an executable file, absolute or found in PATH.
    static bool isOffered(const Entry& entry);
    /// The [Desktop Entry] group's Name (the best `Name[...]` for `locale`, else the plain one), StartupWMClass and
    /// Icon; absent for a file that is not an application entry or is hidden. `locale` as in LC_MESSAGES
    /// (lang_COUNTRY.ENCODING@MODIFIER); empty: the plain Name only.
    static std::optional<Entry> parse(const QByteArray& contents, const QString& id,
                                      const QString& locale = messagesLocale());
    /// LC_ALL, else LC_MESSAGES, else LANG; empty for none and for "C" and "POSIX".
    static QString messagesLocale();
    /// The id of the entry at `relativePath` inside an "applications" folder: slashes become dashes, and the
    /// ".desktop" suffix goes.
    static QString idForRelativePath(QString relativePath);

    /// Reads the folders again when one of them changed since the last read (cheap when none did).
    void refreshIfChanged();
    std::optional<Entry> entry(const QString& id) const;
    /// Every entry, in discovery order: folders by precedence, files by path within each.
    QList<Entry> entries() const;
    /// The entry whose StartupWMClass is exactly `wmClass`; the first by id order when several are.
    std::optional<Entry> entryForWMClass(const QString& wmClass) const;

private:
    void scan();
    QHash<QString, QDateTime> folderStamps() const;

    QStringList m_dataDirs;
    QHash<QString, QDateTime> m_stamps;
    bool m_scanned = false;
    QHash<QString, Entry> m_entries;
    QStringList m_order;
    QHash<QString, QString> m_idByWMClass;
};

}  // namespace qv::platform
