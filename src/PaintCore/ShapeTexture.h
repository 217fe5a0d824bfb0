#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The texture a shape outline or fill is painted with; the grain rule lives with the shape raster.
enum class ShapeTexture { solid, crayon, marker, oil, naturalPencil, watercolor };

/// "paint.texture." followed by the raw value.
QString titleKey(ShapeTexture texture);
/// Opacity the texture paints with: 128 for marker, 64 for watercolour, 255 otherwise.
std::uint8_t alpha(ShapeTexture texture);
bool isTranslucent(ShapeTexture texture);

/// The grain seed of a shape drawn in `rect`: a hash of the rectangle, so the same shape in the same place always
/// gets the same grain and a moved or reshaped one gets another.
std::uint64_t textureSeed(const PixelRect& rect);
/// A uniform value in [0, 1) that depends only on the pixel and the seed (two SplitMix64 finalisers).
double textureNoise(qint64 x, qint64 y, std::uint64_t seed);

/// What a texture paints on one covered pixel: the colour and the opacity it is laid down with.
struct TexturePaint {
    RGBA color;
    std::uint8_t alpha = 255;
    bool operator==(const TexturePaint&) const = default;
};

/// The texture's decision for pixel (x, y) of a shape in `color`; nothing leaves the pixel as it was, which is
/// how the grained textures let the old picture show through.
std::optional<TexturePaint> texturePaint(ShapeTexture texture, RGBA color, qint64 x, qint64 y, std::uint64_t seed);

}  // namespace qv::paint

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
