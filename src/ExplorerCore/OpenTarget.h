#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// Where the explorer opens a folder asked for from outside a window. Stored as the case name.
enum class OpenTarget { sameWindow, newWindow, newTab };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::OpenTarget> {
    using T = qv::explorer::OpenTarget;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::sameWindow, "sameWindow"},
        {T::newWindow, "newWindow"},
        {T::newTab, "newTab"},
    }};
};
