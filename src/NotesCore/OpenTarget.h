#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notes {

/// Where a file opened from outside goes: a new tab of the window the request is directed at, or a window of
/// its own.
enum class OpenTarget { newTab, newWindow };

}  // namespace qv::notes

template <>
struct qv::EnumTraits<qv::notes::OpenTarget> {
    using E = qv::notes::OpenTarget;
    static constexpr std::array<EnumEntry<E, std::string_view>, 2> entries{{
        {E::newTab, "newTab"},
        {E::newWindow, "newWindow"},
    }};
};
