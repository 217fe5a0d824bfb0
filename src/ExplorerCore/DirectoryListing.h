#pragma once

#include <array>
#include <functional>
#include <string_view>

#include <QHash>
#include <QList>
#include <QString>

#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// Which items of a folder the explorer shows and in which order. Pure functions, any thread.
///
/// Names compare with the suite's name collator (`qv::nameCollator`: the locale's collation, numeric, case ignored;
/// one per thread; English in the C locale, which would compare code points). Names equal
/// under it, such as two that differ only in letter case, fall through to the display-name step (equal again) and
/// are then ordered by path as plain text, so the order is total and the same in every run. System roots are the
/// Linux top-level system folders (bin, boot, dev, etc, lib..., opt, proc, root, run, sbin, snap, srv, sys, usr,
/// var); the metadata names are those other systems leave on shared media.
class DirectoryListing final {
public:
    DirectoryListing() = delete;

    /// `entry`: only the system roots themselves; `path`: anything below one too.
    enum class SystemFilterScope { entry, path };
    using KindFunction = std::function<QString(const FileEntry&)>;

    /// The kept entries, folders first, then by the sort order, then by display name and path, both ascending.
    static QList<FileEntry> apply(const QList<FileEntry>& entries, ListingFilter filter, ListingSortOrder sort,
                                  SystemFilterScope scope, const KindFunction& kind = {});
    /// The kind text from a table by kind key; the content type, or the empty text, where the table has none.
    static QList<FileEntry> apply(const QList<FileEntry>& entries, ListingFilter filter, ListingSortOrder sort,
                                  SystemFilterScope scope, const QHash<QString, QString>& kinds);
    /// As `apply` with a table, over a listing the caller gives up for the time of the call: where every entry is kept
    /// and nothing else holds the list, its entries are sorted where they lie (moved, never copied) and the result
    /// is `entries` itself; otherwise `entries` is left as it was and the kept ones are copied.
    static QList<FileEntry> applyInPlace(QList<FileEntry>& entries, ListingFilter filter, ListingSortOrder sort,
                                         SystemFilterScope scope, const QHash<QString, QString>& kinds);
    /// U+0001 "folder" for a folder, else the content type, else U+0001 "alias" or U+0001 "file".
    static QString kindKey(const FileEntry& entry);
    /// The plain folders, ordered by display name only (a stable sort).
    static QList<FileEntry> folders(const QList<FileEntry>& entries);
    static bool isSystemPath(const QString& path);
    static bool isSystemEntry(const QString& path);
    static bool isSystemMetadata(const QString& name);
    /// Nothing but metadata files, or nothing at all.
    static bool isEmptyForUser(const QList<FileEntry>& entries);
    /// The locale's collation of names on this thread: negative, 0 or positive.
    static int compareNames(const QString& a, const QString& b);
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::DirectoryListing::SystemFilterScope> {
    using T = qv::explorer::DirectoryListing::SystemFilterScope;
    static constexpr std::array<EnumEntry<T, std::string_view>, 2> entries{{
        {T::entry, "entry"},
        {T::path, "path"},
    }};
};
