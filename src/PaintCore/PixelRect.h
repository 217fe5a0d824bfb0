#pragma once

#include <QHashFunctions>
#include <QtGlobal>

namespace qv::paint {

/// An integer rectangle of canvas pixels, half-open: columns x ..< x + width, rows y ..< y + height.
/// Empty when width or height is 0 or less; negative sizes are kept as given and count as empty.
struct PixelRect {
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;

    /// The answer for "no area" everywhere.
    static const PixelRect empty;

    constexpr qint64 maxX() const { return x + width; }
    constexpr qint64 maxY() const { return y + height; }
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr qint64 area() const { return isEmpty() ? 0 : width * height; }

    bool contains(qint64 px, qint64 py) const;
    /// Smallest rectangle holding both; an empty side contributes nothing.
    PixelRect united(const PixelRect& other) const;
    /// Common part, or `empty`; rectangles sharing only an edge do not intersect.
    PixelRect intersected(const PixelRect& other) const;
    /// Shrunk by dx left and right and dy top and bottom (negative grows); `empty` when nothing is left.
    PixelRect insetBy(qint64 dx, qint64 dy) const;
    /// The same as `intersected`; callers pass the canvas bounds.
    PixelRect clamped(const PixelRect& bounds) const { return intersected(bounds); }

    /// Two empty rectangles at different places are not equal.
    bool operator==(const PixelRect&) const = default;
};

inline constexpr PixelRect PixelRect::empty{0, 0, 0, 0};

inline size_t qHash(const PixelRect& r, size_t seed = 0) noexcept
{
    return qHashMulti(seed, r.x, r.y, r.width, r.height);
}

}  // namespace qv::paint
