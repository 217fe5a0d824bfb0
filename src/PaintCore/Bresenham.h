#pragma once

#include <vector>

#include "PaintCore/PixelPoint.h"

namespace qv::paint {

/// The integer line stepper that every freehand and shape tool walks.
class Bresenham final {
public:
    Bresenham() = delete;

    /// The pixels of the line from `from` to `to`, both ends included, max(|dx|, |dy|) + 1 of them.
    /// The order matters: the reverse line is not always the same set of pixels.
    static std::vector<PixelPoint> line(PixelPoint from, PixelPoint to);

    /// The pixels of line(from, to) that lie in `window`, in the same order; they are one run of the whole
    /// line, found without walking the rest, so far-apart ends cost no more than the window holds. Ends
    /// beyond ±2^61 are first brought to ±2^61, as view coordinates are.
    static std::vector<PixelPoint> line(PixelPoint from, PixelPoint to, const PixelRect& window);
};

}  // namespace qv::paint
