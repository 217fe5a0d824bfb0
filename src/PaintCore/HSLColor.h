#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include "PaintCore/RGBA.h"

namespace qv::paint {

/// A colour as hue 0...239 (240 steps round the circle), saturation 0...240 and luminance 0...240.
/// The conversions to and from RGBA are exact in double precision but not inverses of each other:
/// (0, 128, 255) gives (140, 240, 120), which gives back (0, 127, 255).
struct HSLColor {
    static constexpr qint64 hueMax = 239;
    static constexpr qint64 saturationMax = 240;
    static constexpr qint64 luminanceMax = 240;

    qint64 hue = 0;
    qint64 saturation = 0;
    qint64 luminance = 0;

    HSLColor() = default;
    /// Each number clamped into its range.
    HSLColor(qint64 hue, qint64 saturation, qint64 luminance);
    /// Alpha is ignored; a grey has hue 160.
    explicit HSLColor(RGBA color);

    /// Opaque.
    RGBA rgba() const;

    bool operator==(const HSLColor&) const = default;
};

inline size_t qHash(const HSLColor& c, size_t seed = 0) noexcept
{
    return qHashMulti(seed, c.hue, c.saturation, c.luminance);
}

}  // namespace qv::paint
