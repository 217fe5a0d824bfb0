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
};

} // namespace qv::paint
