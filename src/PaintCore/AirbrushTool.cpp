#include "PaintCore/AirbrushTool.h"

#include <algorithm>

#include <QRandomGenerator>

#include "PaintCore/BrushStamp.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

AirbrushTool::AirbrushTool() : AirbrushTool(QRandomGenerator::system()->generate64()) {}

AirbrushTool::AirbrushTool(std::uint64_t seed) : generator{seed} {}

PixelRect AirbrushTool::spray(qint64 x, qint64 y, qint64 radius, Canvas& canvas, PaintUndoStack& undo)
{
    PixelRect reach = PixelRect::empty;
    for (const PixelRect& row : BrushStamp::rows(x, y, 2 * radius + 1, BrushTip::round)) {
        const PixelRect run = row.clamped(canvas.bounds());
        if (run.isEmpty())
            continue;
        undo.record(canvas, run, name());
        reach = reach.united(run);
    }
    lastEvent = reach;
    if (reach.isEmpty())
        return affected;

    const qint64 dots = radius * radius <= 8 ? 3 : radius * radius / 3;
    for (qint64 i = 0; i < dots; ++i) {
        const qint64 dx = generator.uniform(radius);
        const qint64 dy = generator.uniform(radius);
        if (dx * dx + dy * dy <= radius * radius + radius)
            canvas.fill({x + dx, y + dy, 1, 1}, color);  // no effect off the canvas
    }
    affected = affected.united(reach);
    return affected;
}

PixelRect AirbrushTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    // Radii beyond the largest image side reach nothing more; the cap keeps r² far from overflowing.
    const qint64 radius = std::clamp<qint64>(context.brushSize, 1, 1 << 20);
    return std::visit(qv::overloaded{
                          [&](const ToolEvent::Down& e) {
                              color = context.color(e.secondaryButton);
                              tracking = true;
                              affected = PixelRect::empty;
                              return spray(e.x, e.y, radius, canvas, undo);
                          },
                          [&](const ToolEvent::Drag& e) {
                              if (!tracking) {
                                  lastEvent = PixelRect::empty;
                                  return affected;
                              }
                              return spray(e.x, e.y, radius, canvas, undo);
                          },
                          [&](const ToolEvent::Up& e) {
                              if (!tracking) {
                                  lastEvent = PixelRect::empty;
                                  return affected;
                              }
                              const PixelRect r = spray(e.x, e.y, radius, canvas, undo);
                              tracking = false;
                              affected = PixelRect::empty;
                              return r;
                          },
                      },
                      event.value);
}

}  // namespace qv::paint
