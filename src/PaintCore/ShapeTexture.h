#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <QString>

#include "QuorvelleCore/EnumTable.h"

namespace qv::paint {

/// The texture a shape outline or fill is painted with; the grain rule lives with the shape raster.
enum class ShapeTexture { solid, crayon, marker, oil, naturalPencil, watercolor };

/// "paint.texture." followed by the raw value.
QString titleKey(ShapeTexture texture);
/// Opacity the texture paints with: 128 for marker, 64 for watercolour, 255 otherwise.
std::uint8_t alpha(ShapeTexture texture);
bool isTranslucent(ShapeTexture texture);

} // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::ShapeTexture> {
    using T = qv::paint::ShapeTexture;
    static constexpr std::array<EnumEntry<T, std::string_view>, 6> entries{{
        {T::solid, "solid"},
        {T::crayon, "crayon"},
        {T::marker, "marker"},
        {T::oil, "oil"},
        {T::naturalPencil, "naturalPencil"},
        {T::watercolor, "watercolor"},
    }};
};
