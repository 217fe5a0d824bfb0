#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::snap {

/// The ways a snap can start, stored by raw value (the case name).
enum class SnapTrigger { topEdge, panelShortcut, edges, directShortcuts, zoomButtonHover };

}  // namespace qv::snap

template <>
struct qv::EnumTraits<qv::snap::SnapTrigger> {
    static constexpr std::array<EnumEntry<qv::snap::SnapTrigger, std::string_view>, 5> entries{{
        {qv::snap::SnapTrigger::topEdge, "topEdge"},
        {qv::snap::SnapTrigger::panelShortcut, "panelShortcut"},
        {qv::snap::SnapTrigger::edges, "edges"},
        {qv::snap::SnapTrigger::directShortcuts, "directShortcuts"},
        {qv::snap::SnapTrigger::zoomButtonHover, "zoomButtonHover"},
    }};
};
