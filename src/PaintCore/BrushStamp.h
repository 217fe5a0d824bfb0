#pragma once

#include <vector>

#include "PaintCore/BrushTip.h"
#include "PaintCore/PixelRect.h"

namespace qv::paint {

/// The hard footprint of a tip.
class BrushStamp final {
public:
    BrushStamp() = delete;

    /// The pixels of a tip of `size` centred on pixel (x, y), as runs of height 1 from top to bottom (one run
    /// for the horizontal line); not clipped. Sizes up to 1 give the single pixel. For even sizes the centre is
    /// the upper-left of the four middle pixels.
    static std::vector<PixelRect> rows(qint64 x, qint64 y, qint64 size, BrushTip tip);

    /// `bounds` grown by more than a tip of `size` (up to 2^32) reaches from its centre, so that a stamp centred
    /// outside the result cannot touch `bounds`: the stretch of a stroke worth walking.
    static PixelRect reach(const PixelRect& bounds, qint64 size);
};

}  // namespace qv::paint
