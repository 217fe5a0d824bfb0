#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// Where the old picture sits in a resized canvas: at the top-left corner, or centred (offsets rounded
/// toward zero).
enum class Anchor { topLeft, center };

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::Anchor> {
    using A = qv::paint::Anchor;
    static constexpr std::array<EnumEntry<A, std::string_view>, 2> entries{{
        {A::topLeft, "topLeft"},
        {A::center, "center"},
    }};
};
