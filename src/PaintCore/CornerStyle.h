#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

#include "PaintCore/PixelPoint.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// Corner rounding of shape outlines; the radius is a multiple of the outline thickness.
enum class CornerStyle { sharp, roundedLight, roundedMedium, roundedStrong };

/// "paint.corners." followed by the raw value.
QString titleKey(CornerStyle style);
/// Rounding radius for a thickness t = max(thickness, 1): none for sharp, else 0.5·t, t or 2·t.
std::optional<double> outerRadius(CornerStyle style, qint64 thickness);
/// Radius of the arc at a rounded polygon corner, on the outline's centre line, limited by the shorter edge;
/// 0 for sharp corners, thin outlines, repeated vertices and straight or reversing turns.
double centerlineRadius(CornerStyle style, PixelPoint previous, PixelPoint vertex, PixelPoint next, qint64 thickness);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::CornerStyle> {
    using C = qv::paint::CornerStyle;
    static constexpr std::array<EnumEntry<C, std::string_view>, 4> entries{{
        {C::sharp, "sharp"},
        {C::roundedLight, "roundedLight"},
        {C::roundedMedium, "roundedMedium"},
        {C::roundedStrong, "roundedStrong"},
    }};
};
