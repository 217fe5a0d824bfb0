#pragma once

#include <span>

#include <QHashFunctions>
#include <QtGlobal>

#include "PaintCore/PixelRect.h"

namespace qv::paint {

/// An integer pixel position; y grows downwards.
struct PixelPoint {
    qint64 x = 0;
    qint64 y = 0;

    /// Smallest rectangle holding every point, both ends inclusive; `PixelRect::empty` for no points.
    static PixelRect bounding(std::span<const PixelPoint> points);

    bool operator==(const PixelPoint&) const = default;
};

inline size_t qHash(const PixelPoint& p, size_t seed = 0) noexcept
{
    return qHashMulti(seed, p.x, p.y);
}

}  // namespace qv::paint
