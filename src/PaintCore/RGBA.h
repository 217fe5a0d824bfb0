#pragma once

#include <cstdint>

#include <QHashFunctions>
#include <QJsonObject>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv::paint {

/// One sRGB colour of four 8-bit channels with straight (not premultiplied) alpha. Occupies exactly four
/// bytes r, g, b, a, so an array of RGBA has the byte layout of a canvas buffer.
struct RGBA {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    static const RGBA white;
    static const RGBA black;
    static const RGBA clear;

    /// This colour drawn over `over` with a coverage from 0 to 255 (255 = full), in integer arithmetic.
    /// Pure, never fails; a transparent destination never lends its colour to the result.
    RGBA composited(RGBA over, int coverage) const;

    bool operator==(const RGBA&) const = default;

    /// {"r","g","b","a"}, in that order; reading needs all four keys, each an integer 0 to 255.
    QJsonObject toJson() const;
    static json::Decoded<RGBA> fromJson(const QJsonValue& value);
};

static_assert(sizeof(RGBA) == 4 && alignof(RGBA) == 1, "RGBA must have the canvas byte layout");

inline constexpr RGBA RGBA::white{255, 255, 255, 255};
inline constexpr RGBA RGBA::black{0, 0, 0, 255};
inline constexpr RGBA RGBA::clear{0, 0, 0, 0};

inline size_t qHash(const RGBA& c, size_t seed = 0) noexcept
{
    return qHashMulti(seed, c.r, c.g, c.b, c.a);
}

}  // namespace qv::paint
