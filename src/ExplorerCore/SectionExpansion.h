#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// How a tree section starts: open, closed, or as the user left it. Stored as the case name.
enum class SectionExpansion { expanded, collapsed, remembered };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::SectionExpansion> {
    using T = qv::explorer::SectionExpansion;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::expanded, "expanded"},
        {T::collapsed, "collapsed"},
        {T::remembered, "remembered"},
    }};
};
