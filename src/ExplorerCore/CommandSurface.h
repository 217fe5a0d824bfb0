#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// The command surface over the listing. Stored as the case name.
enum class CommandSurface { commandBar, ribbon };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::CommandSurface> {
    using T = qv::explorer::CommandSurface;
    static constexpr std::array<EnumEntry<T, std::string_view>, 2> entries{{
        {T::commandBar, "commandBar"},
        {T::ribbon, "ribbon"},
    }};
};
