#pragma once

#include "PaintCore/Anchor.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/PixelSize.h"

namespace qv::paint {

/// Whole-canvas transforms: pure functions that read their input only and return a new canvas, never the input.
/// Any request they cannot carry out (a size out of range, an angle that is no quarter turn, an empty crop)
/// gives an unchanged copy; callers that must tell the user check isAcceptableSize first. Safe to run on a
/// worker thread while nothing changes the input.
class Transforms final {
public:
    Transforms() = delete;

    /// Each side within 1 ... 20000 and at most 100,000,000 pixels in all.
    static bool isAcceptableSize(PixelSize size);
    /// The old picture placed by the anchor on a canvas of the new size, the rest filled.
    static Canvas resizeCanvas(const Canvas& canvas, PixelSize size, Anchor anchor, RGBA fill);
    /// Turned clockwise by 90, 180 or 270 degrees (any multiple reduced, −90 being 270).
    static Canvas rotate(const Canvas& canvas, int degrees);
    /// Mirrored left–right (horizontal) or top–bottom.
    static Canvas flip(const Canvas& canvas, bool horizontal);
    /// Resampled to the new size: bilinear on premultiplied colour when smooth, nearest neighbour otherwise.
    static Canvas scale(const Canvas& canvas, PixelSize size, bool smooth);
    /// The part of the canvas inside the rectangle.
    static Canvas crop(const Canvas& canvas, const PixelRect& rect);

private:
    static Canvas quarterTurn(const Canvas& canvas, bool clockwise);
    static Canvas halfTurn(const Canvas& canvas);
    static Canvas scaleNearest(const Canvas& canvas, qint64 targetWidth, qint64 targetHeight);
    static Canvas scaleSmooth(const Canvas& canvas, qint64 targetWidth, qint64 targetHeight);
};

}  // namespace qv::paint
