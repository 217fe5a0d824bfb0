#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// The sections of the navigation tree, in the order they are shown.
enum class TreeSection { favorites, locations, volumes, devices, recentFiles, recentFolders };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::TreeSection> {
    using T = qv::explorer::TreeSection;
    static constexpr std::array<EnumEntry<T, std::string_view>, 6> entries{{
        {T::favorites, "favorites"},
        {T::locations, "locations"},
        {T::volumes, "volumes"},
        {T::devices, "devices"},
        {T::recentFiles, "recentFiles"},
        {T::recentFolders, "recentFolders"},
    }};
};
