#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "PaintCore/Canvas.h"

namespace qv::paint::test {

/// The colour of pixel (x, y) in a numbered canvas: (x, y, tag, 255), so every read can be checked against its
/// position. `tag` tells fixtures of different tests apart.
inline RGBA numberedPixel(qint64 x, qint64 y, std::uint8_t tag)
{
    return {std::uint8_t(x), std::uint8_t(y), tag, 255};
}

inline Canvas numberedCanvas(qint64 w, qint64 h, std::uint8_t tag)
{
    Canvas c(w, h, RGBA::clear);
    for (qint64 y = 0; y < h; ++y)
        for (qint64 x = 0; x < w; ++x)
            c.setPixel(x, y, numberedPixel(x, y, tag));
    return c;
}

/// The positions where two canvases of one size differ.
inline std::set<std::pair<qint64, qint64>> changedPixels(const Canvas& now, const Canvas& before)
{
    std::set<std::pair<qint64, qint64>> out;
    for (qint64 y = 0; y < now.height(); ++y)
        for (qint64 x = 0; x < now.width(); ++x)
            if (now.pixel(x, y) != before.pixel(x, y))
                out.insert({x, y});
    return out;
}

}  // namespace qv::paint::test
