#pragma once

#include <QString>

#include "ExplorerCore/SearchEngineKind.h"

namespace qv::explorer {

/// The status line's text key of the engine a search runs on.
class SearchStatus final {
public:
    SearchStatus() = delete;

    /// "explorer.search.status.spotlight", or "explorer.search.status.scan." and the reason's name.
    static QString key(const SearchEngineKind& kind);
};

}  // namespace qv::explorer
