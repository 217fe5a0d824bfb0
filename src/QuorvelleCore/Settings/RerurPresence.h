#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv {

/// Where the agent shows itself.
enum class RerurPresence { menuBar, dock, both };

template <>
struct EnumTraits<RerurPresence> {
    static constexpr std::array<EnumEntry<RerurPresence, std::string_view>, 3> entries{{
        {RerurPresence::menuBar, "menuBar"},
        {RerurPresence::dock, "dock"},
        {RerurPresence::both, "both"},
    }};
};

constexpr bool showsMenuBarIcon(RerurPresence presence)
{
    return presence != RerurPresence::dock;
}

constexpr bool showsDockIcon(RerurPresence presence)
{
    return presence != RerurPresence::menuBar;
}

}  // namespace qv
