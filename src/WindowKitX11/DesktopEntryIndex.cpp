#include "WindowKitX11/DesktopEntryIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "Platform/DesktopEntry.h"

namespace qv::windowkit {

namespace {

// Desktop entries are small; anything bigger is not one.
constexpr qint64 kMaxEntrySize = 1 << 20;

}  // namespace

DesktopEntryIndex::DesktopEntryIndex(QStringList dataDirs) : m_dataDirs(std::move(dataDirs)) {}

QStringList DesktopEntryIndex::standardDataDirs()
{
    QStringList dirs;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    dirs.append(home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : system.split(u':', Qt::SkipEmptyParts))
        dirs.append(dir);
    return dirs;
}

QString DesktopEntryIndex::messagesLocale()
{
    return platform::DesktopEntry::messagesLocale();
}

QString DesktopEntryIndex::idForRelativePath(QString relativePath)
{
    if (relativePath.endsWith(QLatin1String(".desktop")))
        relativePath.chop(int(sizeof(".desktop") - 1));
    relativePath.replace(u'/', u'-');
    return relativePath;
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::parse(const QByteArray& contents, const QString& id,
                                                                 const QString& locale)
{
    const auto file = platform::DesktopEntry::parse(contents);
    if (file.value(u"Type"_qs) != u"Application" || file.value(u"Hidden"_qs) == u"true")
        return std::nullopt;
    Entry entry;
    entry.id = id;
    entry.name = file.localizedValue(u"Name"_qs, locale).value_or(QString());
    entry.startupWMClass = file.value(u"StartupWMClass"_qs).value_or(QString());
    entry.icon = file.value(u"Icon"_qs).value_or(QString());
    return entry;
}

QHash<QString, QDateTime> DesktopEntryIndex::folderStamps() const
{
    QHash<QString, QDateTime> stamps;
    for (const QString& dataDir : m_dataDirs) {
        const QString root = dataDir + QStringLiteral("/applications");
        if (!QFileInfo(root).isDir())
            continue;
        stamps.insert(root, QFileInfo(root).lastModified());
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString dir = it.next();
            stamps.insert(dir, QFileInfo(dir).lastModified());
        }
    }
    return stamps;
}

void DesktopEntryIndex::refreshIfChanged()
{
    QHash<QString, QDateTime> stamps = folderStamps();
    if (m_scanned && stamps == m_stamps)
        return;
    m_stamps = std::move(stamps);
    scan();
}

void DesktopEntryIndex::scan()
{
    m_scanned = true;
    m_entries.clear();
    m_idByWMClass.clear();
    QStringList ids;  // in precedence order, for a stable StartupWMClass choice
    for (const QString& dataDir : m_dataDirs) {
        const QString root = dataDir + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        for (const QString& path : files) {
            const QString id = idForRelativePath(QDir(root).relativeFilePath(path));
            if (m_entries.contains(id))
                continue;
            QFile file(path);
            if (file.size() > kMaxEntrySize || !file.open(QIODevice::ReadOnly))
                continue;
            if (auto entry = parse(file.read(kMaxEntrySize), id)) {
                m_entries.insert(id, *entry);
                ids.append(id);
            }
        }
    }
    for (const QString& id : std::as_const(ids)) {
        const QString& wmClass = m_entries.value(id).startupWMClass;
        if (!wmClass.isEmpty() && !m_idByWMClass.contains(wmClass))
            m_idByWMClass.insert(wmClass, id);
    }
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::entry(const QString& id) const
{
    if (const auto it = m_entries.constFind(id); it != m_entries.cend())
        return *it;
    return std::nullopt;
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::entryForWMClass(const QString& wmClass) const
{
    if (wmClass.isEmpty())
        return std::nullopt;
    if (const auto it = m_idByWMClass.constFind(wmClass); it != m_idByWMClass.cend())
        return entry(*it);
    return std::nullopt;
}

}  // namespace qv::windowkit
