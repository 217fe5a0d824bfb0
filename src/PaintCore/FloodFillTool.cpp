#include "PaintCore/FloodFillTool.h"

#include <vector>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

PixelRect FloodFillTool::fill(qint64 x, qint64 y, bool secondaryButton, Canvas& canvas, PaintUndoStack& undo,
                              const ToolContext& context)
{
    const qint64 w = canvas.width(), h = canvas.height();
    if (x < 0 || y < 0 || x >= w || y >= h)
        return PixelRect::empty;
    const RGBA fillColor = context.color(secondaryButton);
    const RGBA target = canvas.pixel(x, y);
    if (target == fillColor)
        return PixelRect::empty;

    const auto isTarget = [&](qint64 px, qint64 py) { return canvas.pixel(px, py) == target; };
    std::vector<PixelPoint> seeds{{x, y}};
    PixelRect result = PixelRect::empty;

    while (!seeds.empty()) {
        const PixelPoint seed = seeds.back();
        seeds.pop_back();
        if (!isTarget(seed.x, seed.y))
            continue;

        qint64 left = seed.x, right = seed.x;
        while (left > 0 && isTarget(left - 1, seed.y))
            --left;
        while (right + 1 < w && isTarget(right + 1, seed.y))
            ++right;
        const bool blockedLeft = left > 0;
        const bool blockedRight = right < w - 1;
        // A row joins the block when it has exactly the same span.
        const auto qualifies = [&](qint64 row) {
            if (blockedLeft && isTarget(left - 1, row))
                return false;
            if (blockedRight && isTarget(right + 1, row))
                return false;
            for (qint64 px = left; px <= right; ++px)
                if (!isTarget(px, row))
                    return false;
            return true;
        };

        qint64 top = seed.y;
        while (top > 0 && qualifies(top - 1))
            --top;
        const bool seedAbove = top > 0;
        qint64 bottom = seed.y;
        while (bottom + 1 < h && qualifies(bottom + 1))
            ++bottom;

        const PixelRect block{left, top, right - left + 1, bottom - top + 1};
        undo.record(canvas, block, name());
        canvas.fill(block, fillColor);
        result = result.united(block);

        const auto seedRow = [&](qint64 row) {
            for (qint64 m = left; m <= right; ++m) {
                if (!isTarget(m, row))
                    continue;
                while (m + 1 <= right && isTarget(m + 1, row))
                    ++m;
                seeds.push_back({m, row});
            }
        };
        if (seedAbove)
            seedRow(top - 1);
        if (bottom + 1 < h)
            seedRow(bottom + 1);
    }
    return result;
}

PixelRect FloodFillTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo,
                                const ToolContext& context)
{
    return std::visit(qv::overloaded{
                          [&](const ToolEvent::Down& e) {
                              affected = fill(e.x, e.y, e.secondaryButton, canvas, undo, context);
                              return affected;
                          },
                          [&](const ToolEvent::Drag&) { return affected; },
                          [&](const ToolEvent::Up&) {
                              const PixelRect r = affected;
                              affected = PixelRect::empty;
                              return r;
                          },
                      },
                      event.value);
}

}  // namespace qv::paint
