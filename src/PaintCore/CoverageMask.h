#pragma once

#include <cstdint>
#include <vector>

#include "PaintCore/PixelRect.h"

namespace qv::paint {

/// One bit per canvas pixel: which pixels the undo stack's pending action has saved. Pixel (x, y) is bit
/// y × width + x, least significant bit first within each 64-bit word. Private to the undo stack.
class CoverageMask final {
public:
    CoverageMask(qint64 width, qint64 height);

    qint64 width() const { return m_width; }
    qint64 height() const { return m_height; }
    /// Bounding box of everything marked; empty while nothing is.
    const PixelRect& markedBounds() const { return m_markedBounds; }

    /// Whether the rectangle meets the marked bounds in at least one pixel.
    bool mayCover(const PixelRect& rect) const;
    /// Sets every bit of a rectangle inside the mask.
    void mark(const PixelRect& rect);
    bool isMarked(qint64 x, qint64 y) const;
    /// The parts of a rectangle inside the mask whose pixels are not marked: maximal runs per row, a run
    /// merged into the last result rectangle when it continues it downwards with the same columns.
    std::vector<PixelRect> uncoveredRuns(const PixelRect& rect) const;
    /// The same runs appended to `into`, whose storage a caller keeps from call to call; runs already in it are
    /// never extended.
    void appendUncoveredRuns(const PixelRect& rect, std::vector<PixelRect>& into) const;

private:
    qint64 firstClear(qint64 from, qint64 end) const;
    qint64 firstSet(qint64 from, qint64 end) const;

    qint64 m_width = 0;
    qint64 m_height = 0;
    std::vector<std::uint64_t> m_words;
    PixelRect m_markedBounds;
};

}  // namespace qv::paint
