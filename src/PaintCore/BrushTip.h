#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The nine tip shapes of the pencil, brush and eraser; their exact footprints are BrushStamp::rows.
enum class BrushTip { round, square, diamond, triangle, hexagon, horizontalLine, verticalLine, slash, backslash };

/// "paint.tip." followed by the raw value.
QString titleKey(BrushTip tip);
/// True for the four one-pixel-wide tips.
bool isLine(BrushTip tip);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::BrushTip> {
    using T = qv::paint::BrushTip;
    static constexpr std::array<EnumEntry<T, std::string_view>, 9> entries{{
        {T::round, "round"},
        {T::square, "square"},
        {T::diamond, "diamond"},
        {T::triangle, "triangle"},
        {T::hexagon, "hexagon"},
        {T::horizontalLine, "horizontalLine"},
        {T::verticalLine, "verticalLine"},
        {T::slash, "slash"},
        {T::backslash, "backslash"},
    }};
};
