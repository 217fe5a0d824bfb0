#include "Platform/DesktopEntryIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <QStandardPaths>

#include "Platform/DesktopEntry.h"
#include "Platform/PlatformLog.h"
#include "Platform/XdgDirs.h"

namespace qv::platform {

namespace {

// Desktop entries are small; anything bigger is not one.
constexpr qint64 kMaxEntrySize = 1 << 20;

}  // namespace

DesktopEntryIndex::DesktopEntryIndex(QStringList dataDirs) : m_dataDirs(std::move(dataDirs)) {}

QStringList DesktopEntryIndex::standardDataDirs()
{
    return XdgDirs::dataSearchPath();
}

bool DesktopEntryIndex::isOffered(const Entry& entry)
{
    if (entry.noDisplay || entry.exec.isEmpty())
        return false;
    if (entry.tryExec.isEmpty())
        return true;
    if (QDir::isAbsolutePath(entry.tryExec)) {
        const QFileInfo info(entry.tryExec);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(entry.tryExec).isEmpty();
}

QString DesktopEntryIndex::messagesLocale()
{
    return DesktopEntry::messagesLocale();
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
    const auto file = DesktopEntry::parse(contents);
    if (file.value(u"Type"_qs) != u"Application" || file.value(u"Hidden"_qs) == u"true" || !file.value(u"Name"_qs))
        return std::nullopt;
    Entry entry;
    entry.id = id;
    entry.name = file.localizedValue(u"Name"_qs, locale).value_or(QString());
    entry.startupWMClass = file.value(u"StartupWMClass"_qs).value_or(QString());
    entry.icon = file.value(u"Icon"_qs).value_or(QString());
    entry.noDisplay = file.value(u"NoDisplay"_qs) == u"true";
    entry.tryExec = file.value(u"TryExec"_qs).value_or(QString());
    entry.mimeTypes = file.listValue(u"MimeType"_qs);
    entry.categories = file.listValue(u"Categories"_qs);
    entry.exec = file.value(u"Exec"_qs).value_or(QString());
    entry.terminal = file.value(u"Terminal"_qs) == u"true";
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
    m_order.clear();
    for (const QString& dataDir : m_dataDirs) {
        const QString root = dataDir + QStringLiteral("/applications");
        // Told by the suffix here: a name filter would compile a regular expression for it, in every process that
        // lists windows.
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) {
            QString path = it.next();
            if (path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
                files.append(std::move(path));
        }
        files.sort();
        for (const QString& path : files) {
            const QString id = idForRelativePath(QDir(root).relativeFilePath(path));
            if (m_entries.contains(id))
                continue;
            QFile file(path);
            if (file.size() > kMaxEntrySize || !file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray contents = file.read(kMaxEntrySize);
            if (auto entry = parse(contents, id)) {
                entry->file = path;
                m_entries.insert(id, *entry);
                m_order.append(id);
            } else if (const auto raw = DesktopEntry::parse(contents);
                       raw.value(u"Hidden"_qs) != u"true" && (!raw.value(u"Type"_qs) || !raw.value(u"Name"_qs))) {
                // Hidden entries and other types are meant; anything else is broken or still being written.
                qCWarning(lcPlatform).noquote()
                    << QStringLiteral("entrada de aplicativo inválida ignorada: %1").arg(path);
            }
        }
    }
    for (const QString& id : std::as_const(m_order)) {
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

QList<DesktopEntryIndex::Entry> DesktopEntryIndex::entries() const
{
    QList<Entry> out;
    out.reserve(m_order.size());
    for (const QString& id : m_order)
        out.append(m_entries.value(id));
    return out;
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::entryForWMClass(const QString& wmClass) const
{
    if (wmClass.isEmpty())
        return std::nullopt;
    if (const auto it = m_idByWMClass.constFind(wmClass); it != m_idByWMClass.cend())
        return entry(*it);
    return std::nullopt;
}

}  // namespace qv::platform
