#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// The explorer's records in the suite domain.
enum class ExplorerPreferenceKey { columns, trashOrigins, trashAccess, recentFiles, recentFolders };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ExplorerPreferenceKey> {
    using T = qv::explorer::ExplorerPreferenceKey;
    static constexpr std::array<EnumEntry<T, std::string_view>, 5> entries{{
        {T::columns, "explorer.columns"},
        {T::trashOrigins, "explorer.trash.origins"},
        {T::trashAccess, "explorer.trash.access"},
        {T::recentFiles, "explorer.recents.files"},
        {T::recentFolders, "explorer.recents.folders"},
    }};
};
