#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::snap {

/// The screen edge the layout panel hugs, stored by raw value.
enum class PanelPosition { top, bottom };

}  // namespace qv::snap

template <>
struct qv::EnumTraits<qv::snap::PanelPosition> {
    static constexpr std::array<EnumEntry<qv::snap::PanelPosition, std::string_view>, 2> entries{{
        {qv::snap::PanelPosition::top, "top"},
        {qv::snap::PanelPosition::bottom, "bottom"},
    }};
};
