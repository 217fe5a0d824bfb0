#pragma once

#include <QString>

#include "ExplorerCore/SearchEngineKind.h"
#include "ExplorerCore/SearchOptions.h"
#include "ExplorerCore/SearchScope.h"

namespace qv::explorer {

/// One search: the text as typed, where, and what besides names it looks at.
struct SearchQuery {
    QString text;
    SearchScope scope = SearchScope::wholeMac();
    SearchOptions options;

    /// The scan whenever the index is missing or cannot answer (hidden or system items), else the index.
    SearchEngineKind engineKind(bool spotlightAvailable) const;

    bool operator==(const SearchQuery&) const = default;
};

}  // namespace qv::explorer
