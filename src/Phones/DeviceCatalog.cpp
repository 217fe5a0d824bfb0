#include "Phones/DeviceCatalog.h"

#include <algorithm>

namespace qv::phones {

namespace {

using CatalogPath = phonescore::PhonePath;
using CatalogObject = phonescore::PhoneObject;

// The path of a path (or of anything below it) moved from `from` to `to`.
CatalogPath catalogRewritten(const CatalogPath& path, const CatalogPath& from, const CatalogPath& to)
{
    return path.replacingPrefix(from, to);
}

bool catalogIsGone(const CatalogPath& path, const CatalogPath& gone)
{
    return path == gone || path.isDescendant(gone);
}

// The number of objects taken out of the parent's listing.
qsizetype catalogDropFromParentListing(QHash<CatalogPath, QList<CatalogObject>>& listings, const CatalogPath& path)
{
    const auto parent = path.parent();
    if (!parent)
        return 0;
    const auto it = listings.find(*parent);
    if (it == listings.end())
        return 0;
    return it->removeIf([&path](const CatalogObject& o) { return o.path == path; });
}

}  // namespace

DeviceCatalog::DeviceCatalog(QList<Storage> storages, Time now) : m_storages(std::move(storages)), m_readAt(now)
{
    markOtherStorages();
}

// ---- loading

void DeviceCatalog::load(const QList<CameraItemSnapshot>& items, Time now)
{
    m_readAt = now;
    m_entries.clear();
    m_childrenIndex.clear();
    m_handleIndex.clear();
    if (m_storages.isEmpty())
        return;
    const QString& storageName = m_storages.first().name;
    m_entries.reserve(items.size());
    for (const CameraItemSnapshot& item : items) {
        if (item.components.isEmpty())
            continue;
        QStringList components;
        components.reserve(item.components.size() + 1);
        components.append(storageName);
        components.append(item.components);
        PhonePath path(std::move(components));
        const Entry entry{item.id, item.isFolder, item.size, item.modified, item.created, item.ptpHandle};
        // Two files of one name here are two objects: the one of the lower handle keeps the plain path. Without
        // handles (folders) the later one stands for both, whose contents are then listed together.
        const auto met = m_entries.constFind(path);
        if (met != m_entries.cend() && entry.ptpHandle != 0 && met->ptpHandle != 0
            && entry.ptpHandle != met->ptpHandle) {
            const PhonePath metPath = met.key();
            const Entry metEntry = *met;
            if (entry.ptpHandle < metEntry.ptpHandle) {
                m_entries.erase(met);
                m_entries.insert(path, entry);
                m_entries.insert(metPath.parent()->appending(*metPath.name(), metEntry.ptpHandle), metEntry);
            } else {
                m_entries.insert(path.parent()->appending(*path.name(), entry.ptpHandle), entry);
            }
            continue;
        }
        m_entries.insert(path, entry);
    }
    // Ancestors the snapshot left out become folders of our own; a climb stops at the first one that exists.
    QList<PhonePath> missing;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        std::optional<PhonePath> ancestor = it.key().parent();
        while (ancestor && ancestor->depth() >= 2 && !m_entries.contains(*ancestor)) {
            missing.append(*ancestor);
            ancestor = ancestor->parent();
        }
    }
    for (const PhonePath& path : std::as_const(missing))
        m_entries.insert(path, Entry{-1, true, std::nullopt, std::nullopt, std::nullopt, 0});
    rebuildIndex();
}

void DeviceCatalog::replaceStorages(QList<Storage> storages)
{
    const bool sameDevice =
        storages.size() == m_storages.size()
        && std::equal(storages.cbegin(), storages.cend(), m_storages.cbegin(),
                      [](const Storage& a, const Storage& b) { return a.id == b.id && a.name == b.name; });
    m_storages = std::move(storages);
    if (sameDevice)
        return;
    m_handles.clear();
    m_mtpFolders.clear();
    m_mtpSubtrees.clear();
    m_mtpListings.clear();
    markOtherStorages();
    refreshFolderDates();
}

void DeviceCatalog::updateSpace(quint32 storage, std::optional<quint64> capacity, std::optional<quint64> free)
{
    for (Storage& s : m_storages) {
        if (s.id == storage) {
            s.capacity = capacity;
            s.free = free;
            return;
        }
    }
}

// ---- queries

std::optional<DeviceCatalog::Storage> DeviceCatalog::storage(const PhonePath& path) const
{
    if (path.isRoot())
        return std::nullopt;
    const QString& name = path.components().first();
    for (const Storage& s : m_storages)
        if (s.name == name)
            return s;
    return std::nullopt;
}

bool DeviceCatalog::isStorageRoot(const PhonePath& path) const
{
    return path.depth() == 1 && storage(path).has_value();
}

bool DeviceCatalog::isKnownFolder(const PhonePath& path) const
{
    if (isStorageRoot(path))
        return true;
    const auto it = m_entries.constFind(path);
    return it != m_entries.cend() && it->isFolder;
}

bool DeviceCatalog::isListedByMTP(const PhonePath& path) const
{
    if (m_mtpFolders.contains(path))
        return true;
    if (m_mtpSubtrees.isEmpty())
        return false;
    std::optional<PhonePath> p = path;
    while (p && !p->isRoot()) {
        if (m_mtpSubtrees.contains(*p))
            return true;
        p = p->parent();
    }
    return false;
}

std::optional<DeviceCatalog::Entry> DeviceCatalog::entry(const PhonePath& path) const
{
    const auto it = m_entries.constFind(path);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

std::optional<DeviceCatalog::Entry> DeviceCatalog::entry(quint32 handle) const
{
    if (handle == 0)
        return std::nullopt;
    const auto it = m_handleIndex.constFind(handle);
    if (it == m_handleIndex.cend())
        return std::nullopt;
    return entry(*it);
}

std::optional<quint32> DeviceCatalog::handle(const PhonePath& path) const
{
    if (isStorageRoot(path))
        return storageRootHandle;
    if (const auto it = m_handles.constFind(path); it != m_handles.cend())
        return *it;
    if (const auto it = m_entries.constFind(path); it != m_entries.cend() && !it->isFolder && it->ptpHandle != 0)
        return it->ptpHandle;
    return std::nullopt;
}

QList<DeviceCatalog::PhoneObject> DeviceCatalog::rootListing() const
{
    QList<PhoneObject> out;
    out.reserve(m_storages.size());
    for (const Storage& s : m_storages)
        out.append(dated(PhoneObject{PhonePath({s.name}), true, std::nullopt, std::nullopt, std::nullopt}));
    return out;
}

QList<DeviceCatalog::PhoneObject> DeviceCatalog::catalogChildren(const PhonePath& folder) const
{
    QList<PhoneObject> out;
    const auto it = m_childrenIndex.constFind(folder);
    if (it == m_childrenIndex.cend())
        return out;
    out.reserve(it->size());
    for (const PhonePath& child : *it)
        if (const auto e = m_entries.constFind(child); e != m_entries.cend())
            out.append(dated(objectOf(child, *e)));
    return out;
}

QList<DeviceCatalog::PhoneObject> DeviceCatalog::allObjects() const
{
    QList<PhoneObject> out;
    out.reserve(m_storages.size() + m_entries.size());
    forEachUndated([&](PhoneObject o) { out.append(dated(std::move(o))); });
    std::sort(out.begin(), out.end(), [](const PhoneObject& a, const PhoneObject& b) { return a.path < b.path; });
    return out;
}

DeviceCatalog::PhoneObject DeviceCatalog::dated(PhoneObject object) const
{
    if (object.isFolder && !object.modified)
        object.modified = m_newestBelow.value(object.path, m_readAt);
    return object;
}

// ---- edits

void DeviceCatalog::remember(quint32 handle, const PhonePath& path)
{
    m_handles.insert(path, handle);
}

void DeviceCatalog::markListedByMTP(const PhonePath& folder)
{
    m_mtpFolders.insert(folder);
}

void DeviceCatalog::recordListing(const PhonePath& folder, QList<PhoneObject> children)
{
    m_mtpListings.insert(folder, std::move(children));
    refreshFolderDates();
}

void DeviceCatalog::record(const PhoneObject& object)
{
    const auto parent = object.path.parent();
    if (!parent || parent->isRoot())
        return;
    QList<PhoneObject> listing =
        m_mtpListings.contains(*parent) ? m_mtpListings.value(*parent) : catalogChildren(*parent);
    listing.removeIf([&object](const PhoneObject& o) { return o.path == object.path; });
    listing.append(object);
    m_mtpListings.insert(*parent, std::move(listing));
    refreshFolderDates();
}

void DeviceCatalog::relocate(const PhonePath& from, const PhonePath& to)
{
    // Forgetting the target first would take the source with it when they are one path or the target lies below
    // the source; a path of fewer than two components is a storage's root or the top level, never an item.
    if (from.depth() < 2 || to.depth() < 2 || from == to || to.isDescendant(from))
        return;
    forget(to);
    catalogDropFromParentListing(m_mtpListings, from);

    // Only the moved keys are taken out and put back; when two keys meet, the one met later wins.
    const auto rekey = [&from, &to](auto& table) {
        using Table = std::remove_reference_t<decltype(table)>;
        QList<std::pair<PhonePath, typename Table::mapped_type>> moved;
        for (auto it = table.begin(); it != table.end();) {
            if (catalogIsGone(it.key(), from)) {
                moved.append({catalogRewritten(it.key(), from, to), std::move(it.value())});
                it = table.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [key, value] : moved)
            table.insert(key, std::move(value));
    };
    rekey(m_entries);
    rekey(m_handles);
    rekey(m_mtpListings);
    // Listed objects anywhere may lie below the moved path (a listing of the moved folder's parent was cleaned
    // above; the moved folder's own listings moved with their keys).
    for (QList<PhoneObject>& listing : m_mtpListings)
        for (PhoneObject& o : listing)
            if (catalogIsGone(o.path, from))
                o.path = catalogRewritten(o.path, from, to);

    const auto rewriteSet = [&](const QSet<PhonePath>& set) {
        QSet<PhonePath> out;
        out.reserve(set.size());
        for (const PhonePath& p : set)
            out.insert(catalogRewritten(p, from, to));
        return out;
    };
    m_mtpFolders = rewriteSet(m_mtpFolders);
    m_mtpSubtrees = rewriteSet(m_mtpSubtrees);
    m_mtpSubtrees.insert(to);
    rebuildIndex();
}

void DeviceCatalog::forget(const PhonePath& path)
{
    const qsizetype entriesGone = m_entries.removeIf([&path](const auto& it) { return catalogIsGone(it.key(), path); });
    m_handles.removeIf([&path](const auto& it) { return catalogIsGone(it.key(), path); });
    qsizetype listingsGone = m_mtpListings.removeIf([&path](const auto& it) { return catalogIsGone(it.key(), path); });
    m_mtpFolders.removeIf([&path](const PhonePath& p) { return catalogIsGone(p, path); });
    m_mtpSubtrees.removeIf([&path](const PhonePath& p) { return catalogIsGone(p, path); });
    listingsGone += catalogDropFromParentListing(m_mtpListings, path);
    // The derived tables follow the entries, the folder dates the listings too; a forget that took neither leaves
    // them as they are (a relocation forgets its target first, which usually holds nothing).
    if (entriesGone > 0)
        rebuildIndex();
    else if (listingsGone > 0)
        refreshFolderDates();
}

// ---- derived tables

DeviceCatalog::PhoneObject DeviceCatalog::objectOf(const PhonePath& path, const Entry& entry) const
{
    return PhoneObject{path, entry.isFolder, entry.size, entry.modified, entry.created};
}

template <class Visit>
void DeviceCatalog::forEachUndated(Visit visit) const
{
    // A folder's MTP listing replaces the snapshot's view of its children, and a listed object replaces any other
    // object of its path; listings are few and short beside the snapshot, so only their paths are collected.
    QSet<PhonePath> listed;
    for (const QList<PhoneObject>& listing : m_mtpListings)
        for (const PhoneObject& o : listing)
            listed.insert(o.path);
    for (const Storage& s : m_storages) {
        PhonePath root({s.name});
        if (!listed.contains(root))
            visit(PhoneObject{std::move(root), true, std::nullopt, std::nullopt, std::nullopt});
    }
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!m_mtpListings.isEmpty()) {
            const auto parent = it.key().parent();
            if ((parent && m_mtpListings.contains(*parent)) || listed.contains(it.key()))
                continue;
        }
        visit(objectOf(it.key(), it.value()));
    }
    if (listed.isEmpty())
        return;
    // The same path in two listings counts once.
    QSet<PhonePath> met;
    for (const QList<PhoneObject>& listing : m_mtpListings)
        for (const PhoneObject& o : listing)
            if (!met.contains(o.path)) {
                met.insert(o.path);
                visit(o);
            }
}

void DeviceCatalog::markOtherStorages()
{
    for (qsizetype i = 1; i < m_storages.size(); ++i)
        m_mtpSubtrees.insert(PhonePath({m_storages[i].name}));
}

void DeviceCatalog::rebuildIndex()
{
    m_childrenIndex.clear();
    m_handleIndex.clear();
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (const auto parent = it.key().parent())
            m_childrenIndex[*parent].append(it.key());
        if (!it->isFolder && it->ptpHandle != 0)
            m_handleIndex.insert(it->ptpHandle, it.key());
    }
    refreshFolderDates();
}

void DeviceCatalog::refreshFolderDates()
{
    QHash<PhonePath, Time> newest;
    forEachUndated([&newest](const PhoneObject& o) {
        if (!o.modified)
            return;
        std::optional<PhonePath> p = o.path.parent();
        // Stops at the first ancestor that already holds this date or a newer one: its own ancestors do too.
        while (p && !p->isRoot()) {
            const auto it = newest.find(*p);
            if (it != newest.end() && *it >= *o.modified)
                break;
            newest.insert(*p, *o.modified);
            p = p->parent();
        }
    });
    m_newestBelow = std::move(newest);
}

}  // namespace qv::phones
