#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/GroupField.h"
#include "ExplorerCore/ItemGroup.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "ExplorerCore/SearchHit.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorerapp {

/// The table's rows over a presented listing: a grouped listing puts one header row before each group.
struct ListingRowMap {
    std::vector<qsizetype> rowForEntry;
    /// None for a group header row.
    std::vector<std::optional<qsizetype>> entryForRow;
    QHash<qsizetype, QString> headerTitles;

    /// Grouped only when the field is not `none` and there are groups; otherwise row i is entry i.
    static ListingRowMap build(qsizetype entryCount, const QList<explorer::ItemGroup>& groups,
                               explorer::GroupField field);
    /// The entry of a table row; none for a header row or a row outside the map.
    std::optional<qsizetype> entry(qsizetype row) const;
    /// The row of an entry; the index itself when the map is shorter.
    qsizetype row(qsizetype entry) const;
};

/// Where each path first stands among a listing's entries, so that an item asked for by path (the folder one came
/// back from, a renamed item) is found without a walk of every row on the window's thread. Paths are compared as
/// given, after the trailing slashes: names that differ only in case or in Unicode normalization are other items.
class EntryIndex {
public:
    /// Keys share the entries' strings: building it copies none, and letting it go frees none.
    static EntryIndex build(const QList<explorer::FileEntry>& entries);
    std::optional<qsizetype> find(QStringView path) const;

private:
    QHash<QString, qsizetype> m_first;
};

/// A presented listing: the entries in display order and the groups they were cut into (one untitled group when
/// the listing is not grouped), so that the groups concatenated are the entries.
struct BuiltListing {
    QList<explorer::FileEntry> entries;
    QList<explorer::ItemGroup> groups;
    /// Made with the listing, off the window's thread: a big folder's map is one of the costs of adopting it.
    ListingRowMap rows;
    EntryIndex index;
    /// From `presentOwnedListing`: the raw listing handed back, in display order and sharing `entries` when every
    /// entry was kept, else as it came.
    QList<explorer::FileEntry> raw;
};

/// Everything the presentation of a raw listing reads, copied so that it can run on any thread.
struct PresentationInput {
    QList<explorer::FileEntry> raw;
    explorer::ListingFilter filter;
    explorer::ListingSortOrder sort;
    explorer::DirectoryListing::SystemFilterScope scope = explorer::DirectoryListing::SystemFilterScope::entry;
    QHash<QString, QString> kinds;
    explorer::GroupField groupField = explorer::GroupField::none;
    WallClock::time_point now{};
    QLocale locale;
};

/// Filtered, sorted and grouped by the model library's listing and grouping. Pure, any thread.
BuiltListing presentListing(const PresentationInput& input);
/// The same over a raw listing given up for the call: where nothing is filtered out and nothing else holds it, it is
/// sorted where it lies, with no copy of its entries; it comes back in `raw`.
BuiltListing presentOwnedListing(PresentationInput input);

/// Raw listings of this many entries or more are presented off the window's thread.
inline constexpr qsizetype kBackgroundPresentationThreshold = 1000;

/// Old entry index to new one by path, paths listed twice (an item in two tag groups) paired in order of
/// appearance; an old entry whose path is gone has no image.
std::map<qint64, qint64> remapByPath(const QList<explorer::FileEntry>& oldEntries,
                                     const QList<explorer::FileEntry>& newEntries);
/// The same for the wanted old indices only (a selection and a cursor), without indexing every path.
std::map<qint64, qint64> remapByPath(const QList<explorer::FileEntry>& oldEntries,
                                     const QList<explorer::FileEntry>& newEntries, const std::set<qint64>& wanted);

/// The distinct paths among the entries.
qsizetype distinctPathCount(const QList<explorer::FileEntry>& entries);

/// Search hits as a raw listing: the first hit of each path is kept, and the first inner path of each path,
/// even when an earlier hit of that path had none.
struct SearchListing {
    QList<explorer::FileEntry> entries;
    QHash<QString, QString> innerPaths;
};
SearchListing searchListing(const QList<explorer::SearchHit>& hits);

}  // namespace qv::explorerapp
