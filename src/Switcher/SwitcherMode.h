#pragma once

#include <array>
#include <string_view>

#include <QHashFunctions>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::switcher {

/// The two kinds of switcher session: windows and snap groups, or applications. Stored by name in bindings.
enum class SwitcherMode { windows, applications };

inline size_t qHash(SwitcherMode mode, size_t seed = 0) noexcept
{
    return ::qHash(int(mode), seed);
}

}  // namespace qv::switcher

template <>
struct qv::EnumTraits<qv::switcher::SwitcherMode> {
    static constexpr std::array<EnumEntry<qv::switcher::SwitcherMode, std::string_view>, 2> entries{{
        {qv::switcher::SwitcherMode::windows, "windows"},
        {qv::switcher::SwitcherMode::applications, "applications"},
    }};
};
