#include "WindowKitX11/DesktopEntryIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace qv::windowkit {

namespace {

// Desktop entries are small; anything bigger is not one.
constexpr qint64 kMaxEntrySize = 1 << 20;

QString unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out.append(u' ');
            break;
        case 'n':
            out.append(u'\n');
            break;
        case 't':
            out.append(u'\t');
            break;
        case 'r':
            out.append(u'\r');
            break;
        case '\\':
            out.append(u'\\');
            break;
        default:
            out.append(u'\\').append(next);
            break;
        }
    }
    return out;
}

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
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        if (value == QLatin1String("C") || value == QLatin1String("POSIX"))
            return {};
        return value;
    }
    return {};
}

QString DesktopEntryIndex::idForRelativePath(QString relativePath)
{
    if (relativePath.endsWith(QLatin1String(".desktop")))
        relativePath.chop(int(sizeof(".desktop") - 1));
    relativePath.replace(u'/', u'-');
    return relativePath;
}

namespace {

/// The locale keys that match `locale`, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
QStringList localeKeys(const QString& locale)
{
    QString rest = locale;
    QString modifier;
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0)
        rest.truncate(dot);
    QString lang = rest;
    QString country;
    if (const qsizetype underscore = rest.indexOf(u'_'); underscore >= 0) {
        lang = rest.left(underscore);
        country = rest.mid(underscore + 1);
    }
    if (lang.isEmpty())
        return {};
    QStringList keys;
    if (!country.isEmpty() && !modifier.isEmpty())
        keys.append(lang + u'_' + country + u'@' + modifier);
    if (!country.isEmpty())
        keys.append(lang + u'_' + country);
    if (!modifier.isEmpty())
        keys.append(lang + u'@' + modifier);
    keys.append(lang);
    return keys;
}

}  // namespace

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::parse(const QByteArray& contents, const QString& id,
                                                                 const QString& locale)
{
    Entry entry;
    entry.id = id;
    const QStringList wanted = localeKeys(locale);
    qsizetype bestRank = wanted.size();
    QString localizedName;
    bool inGroup = false;
    bool isApplication = false;
    bool hidden = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescape(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Type"))
            isApplication = value == QLatin1String("Application");
        else if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key.startsWith(QLatin1String("Name[")) && key.endsWith(u']')) {
            const qsizetype rank = wanted.indexOf(key.mid(5, key.size() - 6));
            if (rank >= 0 && rank < bestRank && !value.isEmpty()) {
                bestRank = rank;
                localizedName = value;
            }
        } else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    if (!isApplication || hidden)
        return std::nullopt;
    if (!localizedName.isEmpty())
        entry.name = localizedName;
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
