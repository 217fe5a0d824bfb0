#pragma once

#include <optional>

#include <QString>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {

/// One hit: an item, or an entry inside an archive, whose path inside it (cleaned for display) is `innerPath`
/// while `entry` is the archive itself.
struct SearchHit {
    FileEntry entry;
    std::optional<QString> innerPath;

    bool operator==(const SearchHit&) const = default;
};

}  // namespace qv::explorer
