#pragma once

#include <vector>

#include <QString>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"

namespace qv::paint {

class Canvas;
class PaintUndoStack;

/// The flood fill of a region whose walk would jump all over a large canvas (a maze): two sweeps down the canvas in
/// memory order instead. The first joins each row's runs of the target colour to the runs they touch in the row
/// above (4-connectivity), the second fills the runs joined to a seed, band by band of rows with equal runs, each
/// band's mask recorded with `PaintUndoStack::recordUniformRows` before it is filled. Its cost follows the canvas's
/// area, not the region's shape.
namespace FloodFillSweep {

/// Whether the sweep can number every run the canvas could hold (in 32 bits).
bool fits(const Canvas& canvas);

/// Fills every pixel of exactly `target` 4-connected to one of `seeds` (seeds off the canvas or of another colour
/// are passed over) with `fillColor`, which differs from `target`. Returns the union of the filled blocks. The
/// canvas must fit.
PixelRect fill(Canvas& canvas, PaintUndoStack& undo, std::vector<PixelPoint> seeds, RGBA target, RGBA fillColor,
               const QString& label);

}  // namespace FloodFillSweep

}  // namespace qv::paint
