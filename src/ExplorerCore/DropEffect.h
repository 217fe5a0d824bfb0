#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// What a drop onto a folder does.
enum class DropEffect { move, copy, none };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::DropEffect> {
    using T = qv::explorer::DropEffect;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::move, "move"},
        {T::copy, "copy"},
        {T::none, "none"},
    }};
};
