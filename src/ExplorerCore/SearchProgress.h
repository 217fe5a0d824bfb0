#pragma once

#include <optional>

#include <QString>

namespace qv::explorer {

/// How far a search has come: entries looked at, hits, and the folder being listed.
struct SearchProgress {
    qint64 scanned = 0;
    qint64 found = 0;
    std::optional<QString> currentPath;
    /// Folders the walk could not list (unreadable, or deeper than any path reaches): what they hold was not
    /// searched, and the results say so.
    qint64 unreadFolders = 0;

    bool operator==(const SearchProgress&) const = default;
};

}  // namespace qv::explorer
