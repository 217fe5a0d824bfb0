#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::snap {

/// The layout panel's size setting, stored by raw value.
enum class PanelSize { small, medium, large };

/// 0.5, 0.75 and 1.
double scale(PanelSize size);

}  // namespace qv::snap

template <>
struct qv::EnumTraits<qv::snap::PanelSize> {
    static constexpr std::array<EnumEntry<qv::snap::PanelSize, std::string_view>, 3> entries{{
        {qv::snap::PanelSize::small, "small"},
        {qv::snap::PanelSize::medium, "medium"},
        {qv::snap::PanelSize::large, "large"},
    }};
};
