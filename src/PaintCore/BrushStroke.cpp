#include "PaintCore/BrushStroke.h"

#include <algorithm>

#include "PaintCore/Bresenham.h"
#include "PaintCore/BrushStamp.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"

namespace qv::paint {

PixelRect BrushStroke::stampHard(PixelPoint point, qint64 size, Canvas& canvas, PaintUndoStack& undo,
                                 const QString& label)
{
    PixelRect changed = PixelRect::empty;
    for (const PixelRect& row : BrushStamp::rows(point.x, point.y, size, tip)) {
        const PixelRect run = row.clamped(canvas.bounds());
        if (run.isEmpty())
            continue;
        undo.record(canvas, run, label);
        canvas.fill(run, color);
        changed = changed.united(run);
    }
    return changed;
}

PixelRect BrushStroke::stampPoint(PixelPoint point, std::optional<PixelPoint> from, qint64 size, Canvas& canvas,
                                  PaintUndoStack& undo, const QString& label)
{
    if (!coverage)
        return stampHard(point, size, canvas, undo, label);
    const double radius = double(std::max<qint64>(1, size)) * 0.5;
    const Vec centre{double(point.x) + 0.5, double(point.y) + 0.5};
    const CoverageShape shape =
        !from || *from == point
            ? CoverageShape::disc(centre, radius)
            : CoverageShape::capsule({double(from->x) + 0.5, double(from->y) + 0.5}, centre, radius);
    const RGBA paintColor = color;
    return coverage->add(shape, nullptr, canvas, undo, label,
                         [paintColor](qint64, qint64, bool) -> std::optional<StrokeLayer::Paint> {
                             return StrokeLayer::Paint{paintColor, 255};
                         });
}

PixelRect BrushStroke::begin(PixelPoint point, RGBA strokeColor, BrushTip strokeTip, qint64 size,
                             std::optional<int> coverageSamples, Canvas& canvas, PaintUndoStack& undo,
                             const QString& label)
{
    color = strokeColor;
    tip = strokeTip;
    coverage.reset();
    if (coverageSamples)
        coverage.emplace(*coverageSamples);
    const PixelRect stamp = stampPoint(point, std::nullopt, size, canvas, undo, label);
    affected = stamp;
    lastEvent = stamp;
    last = point;
    return stamp;
}

PixelRect BrushStroke::extend(PixelPoint point, Canvas& canvas, PaintUndoStack& undo, qint64 size, const QString& label)
{
    if (!last) {
        lastEvent = PixelRect::empty;
        return affected;
    }
    PixelRect event = PixelRect::empty;
    if (coverage) {
        event = stampPoint(point, last, size, canvas, undo, label);
    } else if (point != *last) {
        // Stamps centred farther out cannot touch the canvas, so far-apart points cost only the canvas's width.
        for (const PixelPoint& p : Bresenham::line(*last, point, BrushStamp::reach(canvas.bounds(), size)))
            if (p != *last)
                event = event.united(stampHard(p, size, canvas, undo, label));
    }
    lastEvent = event;
    affected = affected.united(event);
    last = point;
    return affected;
}

void BrushStroke::reset()
{
    last.reset();
    affected = PixelRect::empty;
    coverage.reset();
    color = RGBA::black;
    tip = BrushTip::round;
}

}  // namespace qv::paint
