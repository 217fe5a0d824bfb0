#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// What a double click on a recent file in the tree does: show it in its folder or open it. Stored as the case name.
enum class RecentFileActivation { reveal, open };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::RecentFileActivation> {
    using T = qv::explorer::RecentFileActivation;
    static constexpr std::array<EnumEntry<T, std::string_view>, 2> entries{{
        {T::reveal, "reveal"},
        {T::open, "open"},
    }};
};
