#include "PaintCore/ShapeTexture.h"

namespace qv::paint {

QString titleKey(ShapeTexture texture)
{
    return QStringLiteral("paint.texture.") + rawString(texture);
}

std::uint8_t alpha(ShapeTexture texture)
{
    switch (texture) {
    case ShapeTexture::marker:
        return 128;
    case ShapeTexture::watercolor:
        return 64;
    default:
        return 255;
    }
}

bool isTranslucent(ShapeTexture texture)
{
    return texture == ShapeTexture::marker || texture == ShapeTexture::watercolor;
}

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kRowKey = 0xC2B2AE3D27D4EB4FULL;

constexpr std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBULL;
    return h;
}

constexpr std::uint64_t hashPixel(std::uint64_t start, qint64 x, qint64 y)
{
    std::uint64_t h = start ^ (std::uint64_t(x) * kGolden);
    h = mix(h);
    h ^= (std::uint64_t(y) * kRowKey) ^ (h >> 31);
    h = mix(h);
    return h ^ (h >> 31);
}

}  // namespace

std::uint64_t textureSeed(const PixelRect& rect)
{
    return hashPixel(std::uint64_t(rect.height) + std::uint64_t(rect.width) * 31, rect.x, rect.y);
}

double textureNoise(qint64 x, qint64 y, std::uint64_t seed)
{
    return double(hashPixel(seed, x, y) >> 11) * 0x1p-53;
}

std::optional<TexturePaint> texturePaint(ShapeTexture texture, RGBA color, qint64 x, qint64 y, std::uint64_t seed)
{
    switch (texture) {
    case ShapeTexture::solid:
        return TexturePaint{color, 255};
    case ShapeTexture::marker:
        return TexturePaint{color, 128};
    case ShapeTexture::watercolor:
        return TexturePaint{color, 64};
    case ShapeTexture::crayon:
        if (textureNoise(x, y, seed) < 0.45)
            return TexturePaint{color, 255};
        return std::nullopt;
    case ShapeTexture::naturalPencil:
        if (textureNoise(x, y, seed) < 0.6)
            return TexturePaint{color, 255};
        return std::nullopt;
    case ShapeTexture::oil: {
        const double u = textureNoise(x, y, seed);
        if (!(u < 0.7))
            return std::nullopt;
        // Darker towards the top of the grain's range: 1 at u = 0, just above 0.65 near u = 0.7.
        const double f = u / -0.7 * 0.35 + 1;
        const auto channel = [f](std::uint8_t v) { return std::uint8_t(f * double(v)); };
        return TexturePaint{RGBA{channel(color.r), channel(color.g), channel(color.b), color.a}, 255};
    }
    }
    return std::nullopt;
}

}  // namespace qv::paint
