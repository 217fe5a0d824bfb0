#include "Platform/ApplicationLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "Platform/ApplicationLauncher.h"
#include "Platform/DesktopEntry.h"
#include "Platform/KeyFileEdit.h"
#include "Platform/PlatformLog.h"
#include "Platform/XdgDirs.h"

namespace qv::platform {

namespace {

// Association lists are small; anything bigger is not one.
constexpr qint64 kMaxListSize = 1 << 20;

}  // namespace

ApplicationLibrary::Folders ApplicationLibrary::standardFolders()
{
    return Folders{XdgDirs::dataSearchPath(), QStringList{XdgDirs::configHome()} + XdgDirs::configDirs(),
                   XdgDirs::currentDesktops()};
}

ApplicationLibrary::ApplicationLibrary(Folders folders) : m_folders(std::move(folders)), m_index(m_folders.dataDirs) {}

QString ApplicationLibrary::normalizedId(QString id)
{
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(int(sizeof(".desktop") - 1));
    return id;
}

QStringList ApplicationLibrary::listFiles() const
{
    QStringList files;
    const auto addFolder = [&](const QString& folder) {
        for (const QString& desktop : m_folders.desktops)
            files.append(folder + u'/' + desktop + QLatin1String("-mimeapps.list"));
        files.append(folder + QLatin1String("/mimeapps.list"));
    };
    for (const QString& folder : m_folders.configDirs)
        addFolder(folder);
    for (const QString& folder : m_folders.dataDirs)
        addFolder(folder + QLatin1String("/applications"));
    return files;
}

void ApplicationLibrary::refresh()
{
    m_index.refreshIfChanged();
    m_lists.clear();
    const QString userList =
        m_folders.configDirs.isEmpty() ? QString() : m_folders.configDirs.first() + QLatin1String("/mimeapps.list");
    for (const QString& path : listFiles()) {
        QFile file(path);
        if (!QFileInfo(path).isFile() || file.size() > kMaxListSize || !file.open(QIODevice::ReadOnly))
            continue;
        const auto list = DesktopEntry::parse(file.read(kMaxListSize));
        Associations associations;
        associations.isUserList = path == userList;
        const auto read = [&](const QString& group, QHash<QString, QStringList>& into) {
            for (const QString& type : list.keys(group)) {
                QStringList ids;
                for (const QString& id : list.listValue(type, group))
                    ids.append(normalizedId(id));
                into.insert(type, ids);
            }
        };
        read(u"Default Applications"_qs, associations.defaults);
        read(u"Added Associations"_qs, associations.added);
        read(u"Removed Associations"_qs, associations.removed);
        m_lists.append(std::move(associations));
    }
}

std::optional<QByteArray> ApplicationLibrary::withDefaultApplication(const QByteArray& list, const QString& mimeType,
                                                                     const QString& desktopId)
{
    // A MIME type name: type "/" subtype, each of the characters RFC 6838 allows.
    static const QRegularExpression typeName(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*$"));
    if (!typeName.match(mimeType).hasMatch())
        return std::nullopt;
    const QString id = normalizedId(desktopId);
    if (id.isEmpty() || id.trimmed() != id)
        return std::nullopt;
    for (const QChar c : id) {
        if (c == u';' || c == u'=' || c == u'\\' || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return KeyFileEdit::setValue(list, u"Default Applications"_qs, mimeType, id + QLatin1String(".desktop;"));
}

bool ApplicationLibrary::isStartable(const Entry& entry)
{
    if (entry.exec.isEmpty())
        return false;
    Entry shown = entry;
    shown.noDisplay = false;
    if (!DesktopEntryIndex::isOffered(shown))
        return false;
    const auto arguments = DesktopEntry::splitExec(entry.exec);
    if (!arguments || arguments->isEmpty())
        return false;
    // Started with no terminal, such a program would read the null device and write nowhere.
    if (entry.terminal && !ApplicationLauncher::terminal())
        return false;
    const QString& program = arguments->first();
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

std::optional<ApplicationLibrary::Entry> ApplicationLibrary::entry(const QString& id) const
{
    return m_index.entry(normalizedId(id));
}

QStringList ApplicationLibrary::typeChain(const QString& mimeType) const
{
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(mimeType);
    if (!type.isValid())
        return {mimeType};
    QStringList chain{type.name()};
    for (const QString& parent : type.allAncestors()) {
        if (!chain.contains(parent))
            chain.append(parent);
    }
    return chain;
}

QStringList ApplicationLibrary::associatedIds(const QString& type) const
{
    // A removal holds for the lists after it, so a more important list can take back what a system list adds.
    QStringList ids;
    QSet<QString> removed;
    for (const Associations& list : m_lists) {
        for (const QString& id : list.added.value(type)) {
            if (!removed.contains(id) && !ids.contains(id))
                ids.append(id);
        }
        for (const QString& id : list.removed.value(type))
            removed.insert(id);
    }
    for (const Entry& entry : m_index.entries()) {
        if (entry.mimeTypes.contains(type) && !removed.contains(entry.id) && !ids.contains(entry.id))
            ids.append(entry.id);
    }
    return ids;
}

std::optional<ApplicationLibrary::Entry> ApplicationLibrary::defaultFor(const QString& mimeType) const
{
    return defaultFor(mimeType, DefaultLookup{});
}

std::optional<ApplicationLibrary::Entry> ApplicationLibrary::defaultFor(const QString& mimeType,
                                                                        const DefaultLookup& lookup) const
{
    QSet<QString> leftOut;
    for (const QString& id : lookup.leavingOut)
        leftOut.insert(normalizedId(id));
    const auto usable = [&](const QString& id) -> std::optional<Entry> {
        if (leftOut.contains(id))
            return std::nullopt;
        if (auto found = m_index.entry(id); found && isStartable(*found))
            return found;
        return std::nullopt;
    };
    for (const QString& type : typeChain(mimeType)) {
        for (const Associations& list : m_lists) {
            if (lookup.withoutUserDefault && list.isUserList)
                continue;
            for (const QString& id : list.defaults.value(type)) {
                if (auto found = usable(id))
                    return found;
            }
        }
        for (const QString& id : associatedIds(type)) {
            if (auto found = usable(id))
                return found;
        }
    }
    return std::nullopt;
}

QList<ApplicationLibrary::Entry> ApplicationLibrary::applicationsFor(const QString& mimeType) const
{
    QList<Entry> out;
    QSet<QString> seen;
    if (auto chosen = defaultFor(mimeType)) {
        seen.insert(chosen->id);
        out.append(std::move(*chosen));
    }
    for (const QString& type : typeChain(mimeType)) {
        for (const QString& id : associatedIds(type)) {
            if (seen.contains(id))
                continue;
            const auto found = m_index.entry(id);
            if (!found || !DesktopEntryIndex::isOffered(*found) || !isStartable(*found))
                continue;
            seen.insert(id);
            out.append(*found);
        }
    }
    return out;
}

QList<ApplicationLibrary::Entry> ApplicationLibrary::offered() const
{
    QList<Entry> out;
    for (const Entry& entry : m_index.entries()) {
        if (DesktopEntryIndex::isOffered(entry) && isStartable(entry))
            out.append(entry);
    }
    return out;
}

QList<ApplicationLibrary::Entry> ApplicationLibrary::inCategory(const QString& category) const
{
    QList<Entry> out;
    for (const Entry& entry : m_index.entries()) {
        if (entry.categories.contains(category) && isStartable(entry))
            out.append(entry);
    }
    return out;
}

}  // namespace qv::platform
