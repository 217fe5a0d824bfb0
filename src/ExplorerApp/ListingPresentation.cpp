#include "ExplorerApp/ListingPresentation.h"

#include <QSet>

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/Grouping.h"

namespace qv::explorerapp {

namespace {

BuiltListing builtFrom(QList<explorer::FileEntry> sorted, const PresentationInput& input)
{
    BuiltListing built;
    if (input.groupField == explorer::GroupField::none) {
        built.groups.append(explorer::ItemGroup{QString(), QString(), sorted});
        built.entries = std::move(sorted);
        built.rows = ListingRowMap::build(built.entries.size(), built.groups, input.groupField);
        built.index = EntryIndex::build(built.entries);
        return built;
    }
    built.groups =
        explorer::Grouping::apply(sorted, input.groupField, input.sort, input.now, input.locale,
                                  explorer::Grouping::Calendar{QCalendar(), QTimeZone::systemTimeZone()}, true);
    for (const explorer::ItemGroup& group : std::as_const(built.groups))
        built.entries.append(group.entries);
    built.rows = ListingRowMap::build(built.entries.size(), built.groups, input.groupField);
    built.index = EntryIndex::build(built.entries);
    return built;
}

}  // namespace

BuiltListing presentListing(const PresentationInput& input)
{
    return builtFrom(explorer::DirectoryListing::apply(input.raw, input.filter, input.sort, input.scope, input.kinds),
                     input);
}

BuiltListing presentOwnedListing(PresentationInput input)
{
    QList<explorer::FileEntry> sorted =
        explorer::DirectoryListing::applyInPlace(input.raw, input.filter, input.sort, input.scope, input.kinds);
    BuiltListing built = builtFrom(std::move(sorted), input);
    built.raw = std::move(input.raw);
    return built;
}

EntryIndex EntryIndex::build(const QList<explorer::FileEntry>& entries)
{
    EntryIndex index;
    index.m_first.reserve(entries.size());
    // From the last entry back, so that of a path listed twice (an item in two tag groups) its first place stays.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QString& id = entries[i].id;
        // Ids are normalized already; one that is not is keyed by its normal form, at the cost of a copy.
        if (id.size() >= 2 && id.endsWith(u'/'))
            index.m_first.insert(explorer::FilePath::normalize(id), i);
        else
            index.m_first.insert(id, i);
    }
    return index;
}

std::optional<qsizetype> EntryIndex::find(QStringView path) const
{
    qsizetype end = path.size();
    while (end >= 2 && path[end - 1] == u'/')
        --end;
    const auto found = m_first.constFind(path.first(end).toString());
    if (found == m_first.constEnd())
        return std::nullopt;
    return *found;
}

ListingRowMap ListingRowMap::build(qsizetype entryCount, const QList<explorer::ItemGroup>& groups,
                                   explorer::GroupField field)
{
    ListingRowMap map;
    if (field != explorer::GroupField::none && !groups.isEmpty()) {
        map.rowForEntry.assign(size_t(entryCount), 0);
        qsizetype next = 0;
        for (const explorer::ItemGroup& group : groups) {
            map.headerTitles.insert(qsizetype(map.entryForRow.size()), group.title);
            map.entryForRow.emplace_back(std::nullopt);
            for (qsizetype i = 0; i < group.entries.size() && next < entryCount; ++i, ++next) {
                map.rowForEntry[size_t(next)] = qsizetype(map.entryForRow.size());
                map.entryForRow.emplace_back(next);
            }
        }
        return map;
    }
    map.rowForEntry.reserve(size_t(entryCount));
    map.entryForRow.reserve(size_t(entryCount));
    for (qsizetype i = 0; i < entryCount; ++i) {
        map.rowForEntry.push_back(i);
        map.entryForRow.emplace_back(i);
    }
    return map;
}

std::optional<qsizetype> ListingRowMap::entry(qsizetype row) const
{
    if (row < 0 || size_t(row) >= entryForRow.size())
        return std::nullopt;
    return entryForRow[size_t(row)];
}

qsizetype ListingRowMap::row(qsizetype entry) const
{
    if (entry >= 0 && size_t(entry) < rowForEntry.size())
        return rowForEntry[size_t(entry)];
    return entry;
}

std::map<qint64, qint64> remapByPath(const QList<explorer::FileEntry>& oldEntries,
                                     const QList<explorer::FileEntry>& newEntries)
{
    std::set<qint64> every;
    for (qsizetype i = 0; i < oldEntries.size(); ++i)
        every.insert(every.end(), i);
    return remapByPath(oldEntries, newEntries, every);
}

std::map<qint64, qint64> remapByPath(const QList<explorer::FileEntry>& oldEntries,
                                     const QList<explorer::FileEntry>& newEntries, const std::set<qint64>& wanted)
{
    std::map<qint64, qint64> map;
    if (wanted.empty() || oldEntries.isEmpty() || newEntries.isEmpty())
        return map;
    // Only the paths of the wanted entries are hashed: a selection of a few items in a big folder costs a walk of
    // both listings, not an index of every path.
    QHash<QString, qsizetype> seen;
    for (const qint64 i : wanted) {
        if (i >= 0 && i < oldEntries.size())
            seen.insert(oldEntries[i].id, 0);
    }
    // Which occurrence of its path each wanted entry is, so that repeated paths pair in order.
    std::vector<std::pair<qint64, qsizetype>> ordinals;
    for (qsizetype i = 0; i < oldEntries.size(); ++i) {
        const auto found = seen.find(oldEntries[i].id);
        if (found == seen.end())
            continue;
        if (wanted.contains(i))
            ordinals.emplace_back(i, *found);
        ++*found;
    }
    QHash<QString, QList<qint64>> slots;
    slots.reserve(seen.size());
    for (qsizetype i = 0; i < newEntries.size(); ++i) {
        if (seen.contains(newEntries[i].id))
            slots[newEntries[i].id].append(i);
    }
    for (const auto& [index, ordinal] : ordinals) {
        const auto found = slots.constFind(oldEntries[index].id);
        if (found != slots.constEnd() && ordinal < found->size())
            map.emplace(index, found->at(ordinal));
    }
    return map;
}

qsizetype distinctPathCount(const QList<explorer::FileEntry>& entries)
{
    QSet<QString> paths;
    paths.reserve(entries.size());
    for (const explorer::FileEntry& entry : entries)
        paths.insert(entry.id);
    return paths.size();
}

SearchListing searchListing(const QList<explorer::SearchHit>& hits)
{
    SearchListing listing;
    QSet<QString> seen;
    for (const explorer::SearchHit& hit : hits) {
        if (hit.innerPath && !listing.innerPaths.contains(hit.entry.id))
            listing.innerPaths.insert(hit.entry.id, *hit.innerPath);
        if (seen.contains(hit.entry.id))
            continue;
        seen.insert(hit.entry.id);
        listing.entries.append(hit.entry);
    }
    return listing;
}

}  // namespace qv::explorerapp
