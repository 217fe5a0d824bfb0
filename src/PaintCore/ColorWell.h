#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The two colour wells of the ribbon.
enum class ColorWell { primary, secondary };

/// "paint.ribbon.color1" for the primary well, "paint.ribbon.color2" for the secondary.
QString titleKey(ColorWell well);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::ColorWell> {
    using W = qv::paint::ColorWell;
    static constexpr std::array<EnumEntry<W, std::string_view>, 2> entries{{
        {W::primary, "primary"},
        {W::secondary, "secondary"},
    }};
};
