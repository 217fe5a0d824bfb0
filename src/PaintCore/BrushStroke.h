#pragma once

#include <optional>

#include <QString>

#include "PaintCore/BrushTip.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/StrokeLayer.h"

namespace qv::paint {

class Canvas;
class PaintUndoStack;

/// The state of one freehand stroke, shared by the pencil, brush and eraser: hard stamps of the tip along
/// the line stepper, or, for the anti-aliased brush, one coverage capsule per event in a stroke layer.
class BrushStroke final {
public:
    /// The last stamped point; none between strokes.
    std::optional<PixelPoint> last;
    RGBA color = RGBA::black;
    /// Everything the current stroke changed.
    PixelRect affected;
    /// What the most recent event changed.
    PixelRect lastEvent;
    /// Present only for an anti-aliased brush stroke.
    std::optional<StrokeLayer> coverage;
    BrushTip tip = BrushTip::round;

    /// Starts a stroke at (x, y) and stamps it; returns the stamp's rectangle.
    PixelRect begin(PixelPoint point, RGBA color, BrushTip tip, qint64 size, std::optional<int> coverageSamples,
                    Canvas& canvas, PaintUndoStack& undo, const QString& label);
    /// Continues the stroke to `point`; returns the whole stroke so far. Without a started stroke nothing is
    /// drawn and `affected` is returned unchanged.
    PixelRect extend(PixelPoint point, Canvas& canvas, PaintUndoStack& undo, qint64 size, const QString& label);
    /// Back to a fresh stroke; `lastEvent` keeps the latest event's rectangle.
    void reset();

private:
    PixelRect stampHard(PixelPoint point, qint64 size, Canvas& canvas, PaintUndoStack& undo, const QString& label);
    PixelRect stampPoint(PixelPoint point, std::optional<PixelPoint> from, qint64 size, Canvas& canvas,
                         PaintUndoStack& undo, const QString& label);
};

}  // namespace qv::paint
