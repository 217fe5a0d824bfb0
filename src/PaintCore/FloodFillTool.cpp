#include "PaintCore/FloodFillTool.h"

#include <algorithm>
#include <cstring>
#include <span>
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

    // Pixels are compared as 32-bit words read straight from the canvas bytes; every position read lies inside
    // the canvas. The bytes are asked for afresh after each fill.
    std::uint32_t targetWord = 0;
    std::memcpy(&targetWord, &target, 4);
    const auto isTargetIn = [w, targetWord](const std::uint8_t* bytes, qint64 px, qint64 py) {
        std::uint32_t v;
        std::memcpy(&v, bytes + (py * w + px) * 4, 4);
        return v == targetWord;
    };
    // A block grows row by row through memory a canvas row apart, which the processor does not fetch ahead by
    // itself: the rows a few steps on are asked for early, the column before the span and the one after it.
    constexpr qint64 kAhead = 8;
    const auto fetchAhead = [w, h](const std::uint8_t* bytes, qint64 row, qint64 left, qint64 right) {
        if (row < 0 || row >= h)
            return;
        const std::uint8_t* line = bytes + row * w * 4;
        __builtin_prefetch(line + std::max<qint64>(left - 1, 0) * 4);
        __builtin_prefetch(line + std::min(right + 1, w - 1) * 4);
    };
    std::vector<PixelPoint> seeds{{x, y}};
    seeds.reserve(1024);
    PixelRect result = PixelRect::empty;
    // The blocks never overlap (a filled pixel is no longer the target colour): in an action of its own the fill
    // saves them without the coverage check.
    const bool ownAction = !undo.hasPendingAction();
    const QString label = name();

    while (!seeds.empty()) {
        const PixelPoint seed = seeds.back();
        seeds.pop_back();
        const PixelRect block = canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> span) {
            const std::uint8_t* bytes = span.data();
            const auto isTarget = [&](qint64 px, qint64 py) { return isTargetIn(bytes, px, py); };
            if (!isTarget(seed.x, seed.y))
                return PixelRect::empty;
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
            while (top > 0) {
                fetchAhead(bytes, top - 1 - kAhead, left, right);
                if (!qualifies(top - 1))
                    break;
                --top;
            }
            qint64 bottom = seed.y;
            while (bottom + 1 < h) {
                fetchAhead(bytes, bottom + 1 + kAhead, left, right);
                if (!qualifies(bottom + 1))
                    break;
                ++bottom;
            }
            return PixelRect{left, top, right - left + 1, bottom - top + 1};
        });
        if (block.isEmpty())
            continue;

        if (ownAction)
            undo.recordDisjoint(canvas, block, label);
        else
            undo.record(canvas, block, label);
        canvas.fill(block, fillColor);
        result = result.united(block);

        canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> span) {
            const auto seedRow = [&](qint64 row) {
                for (qint64 m = block.x; m < block.maxX(); ++m) {
                    if (!isTargetIn(span.data(), m, row))
                        continue;
                    while (m + 1 < block.maxX() && isTargetIn(span.data(), m + 1, row))
                        ++m;
                    seeds.push_back({m, row});
                }
            };
            if (block.y > 0)
                seedRow(block.y - 1);
            if (block.maxY() < h)
                seedRow(block.maxY());
        });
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
