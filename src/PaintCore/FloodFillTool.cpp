#include "PaintCore/FloodFillTool.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "PaintCore/Canvas.h"
#include "PaintCore/FloodFillSweep.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

namespace {

/// Runs of one colour in a canvas row, found four pixels at a time: two 64-bit words compared whole, and a word
/// holding the colour found by the lane that turns zero.
struct Runs {
    std::uint32_t word;

    static constexpr std::uint64_t kLow = 0x0000000100000001ull;
    static constexpr std::uint64_t kHigh = 0x8000000080000000ull;

    std::uint64_t pair() const { return std::uint64_t(word) * kLow; }
    static std::uint64_t load2(const std::uint8_t* row, qint64 x)
    {
        std::uint64_t v;
        std::memcpy(&v, row + x * 4, 8);
        return v;
    }
    /// Whether either 32-bit lane of v is zero.
    static bool hasZeroLane(std::uint64_t v) { return ((v - kLow) & ~v & kHigh) != 0; }

    bool isTarget(const std::uint8_t* row, qint64 x) const
    {
        std::uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v == word;
    }
    /// The first x in [from, to) whose pixel is not the colour, or `to`.
    qint64 runEnd(const std::uint8_t* row, qint64 from, qint64 to) const
    {
        const std::uint64_t p = pair();
        qint64 x = from;
        while (x + 4 <= to && ((load2(row, x) ^ p) | (load2(row, x + 2) ^ p)) == 0)
            x += 4;
        while (x < to && isTarget(row, x))
            ++x;
        return x;
    }
    /// The first x of the run of the colour that holds `x`.
    qint64 runStart(const std::uint8_t* row, qint64 x) const
    {
        const std::uint64_t p = pair();
        while (x >= 4 && ((load2(row, x - 4) ^ p) | (load2(row, x - 2) ^ p)) == 0)
            x -= 4;
        while (x > 0 && isTarget(row, x - 1))
            --x;
        return x;
    }
    /// The first x in [from, to) whose pixel is the colour, or `to`.
    qint64 nextTarget(const std::uint8_t* row, qint64 from, qint64 to) const
    {
        const std::uint64_t p = pair();
        qint64 x = from;
        while (x + 4 <= to && !hasZeroLane(load2(row, x) ^ p) && !hasZeroLane(load2(row, x + 2) ^ p))
            x += 4;
        while (x < to && !isTarget(row, x))
            ++x;
        return x;
    }
};

}  // namespace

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

    // Pixels are compared as 32-bit words read straight from the canvas bytes, four at a time where a run goes on;
    // every position read lies inside the canvas. The bytes are asked for afresh after each fill.
    std::uint32_t targetWord = 0;
    std::memcpy(&targetWord, &target, 4);
    const Runs runs{targetWord};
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
    // The union of the blocks.
    qint64 unionLeft = w, unionTop = h, unionRight = 0, unionBottom = 0;
    // The blocks never overlap (a filled pixel is no longer the target colour) and every pixel of one holds the
    // target colour: the undo stack keeps the rectangles and the colour, no pixels.
    const QString label = name();
    const bool canSweep = FloodFillSweep::fits(canvas);
    qint64 walkBlocks = m_walkBlocks.value_or(std::max(kMinWalkBlocks, w * h / kPixelsPerWalkBlock));

    while (!seeds.empty()) {
        if (walkBlocks <= 0 && canSweep) {
            // The pending seeds are every pixel of the colour beside what is filled so far: the sweep fills what
            // they reach.
            const PixelRect swept = FloodFillSweep::fill(canvas, undo, std::move(seeds), target, fillColor, label);
            if (!swept.isEmpty()) {
                unionLeft = std::min(unionLeft, swept.x);
                unionTop = std::min(unionTop, swept.y);
                unionRight = std::max(unionRight, swept.maxX());
                unionBottom = std::max(unionBottom, swept.maxY());
            }
            break;
        }
        const PixelPoint seed = seeds.back();
        seeds.pop_back();
        const PixelRect block = canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> span) {
            const std::uint8_t* bytes = span.data();
            const auto row = [&](qint64 py) { return bytes + py * w * 4; };
            const std::uint8_t* seedRow = row(seed.y);
            if (!runs.isTarget(seedRow, seed.x))
                return PixelRect::empty;
            const qint64 left = runs.runStart(seedRow, seed.x);
            const qint64 right = runs.runEnd(seedRow, seed.x, w) - 1;
            const bool blockedLeft = left > 0;
            const bool blockedRight = right < w - 1;
            // A row joins the block when it has exactly the same span.
            const auto qualifies = [&](qint64 py) {
                const std::uint8_t* r = row(py);
                if (blockedLeft && runs.isTarget(r, left - 1))
                    return false;
                if (blockedRight && runs.isTarget(r, right + 1))
                    return false;
                return runs.runEnd(r, left, right + 1) == right + 1;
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

        undo.recordUniform(canvas, block, target, label);
        canvas.fill(block, fillColor);
        --walkBlocks;
        unionLeft = std::min(unionLeft, block.x);
        unionTop = std::min(unionTop, block.y);
        unionRight = std::max(unionRight, block.maxX());
        unionBottom = std::max(unionBottom, block.maxY());

        canvas.withUnsafePixelBytes([&](std::span<const std::uint8_t> span) {
            // A seed at the last pixel of each run of the target colour in the row.
            const auto seedRow = [&](qint64 py) {
                const std::uint8_t* r = span.data() + py * w * 4;
                for (qint64 m = runs.nextTarget(r, block.x, block.maxX()); m < block.maxX();) {
                    const qint64 end = runs.runEnd(r, m, block.maxX());
                    seeds.push_back({end - 1, py});
                    // The seed's block reads the rows on either side of it first.
                    const std::uint8_t* at = r + (end - 1) * 4;
                    if (py > 0)
                        __builtin_prefetch(at - w * 4);
                    if (py + 1 < h)
                        __builtin_prefetch(at + w * 4);
                    m = runs.nextTarget(r, end, block.maxX());
                }
            };
            if (block.y > 0)
                seedRow(block.y - 1);
            if (block.maxY() < h)
                seedRow(block.maxY());
        });
    }
    return unionRight > unionLeft ? PixelRect{unionLeft, unionTop, unionRight - unionLeft, unionBottom - unionTop}
                                  : PixelRect::empty;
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
