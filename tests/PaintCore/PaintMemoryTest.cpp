#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "PaintCore/BrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"

using namespace qv::paint;
using qv::paint::test::PeakHeapScope;

namespace {

constexpr qint64 kSide = 4000;
constexpr std::int64_t kCanvasBytes = kSide * kSide * 4;
constexpr std::int64_t kMaskBytes = kSide * kSide / 8;

/// The heap a tool uses on a large canvas stays within its working buffers: the stroke layer's window, the
/// undo stack's one-bit mask and the saved pixels, never a copy of the canvas.
class PaintMemoryTest : public testing::Test {
protected:
    Canvas canvas{kSide, kSide, RGBA::white};
    ToolContext context;
};

TEST_F(PaintMemoryTest, ASmoothStrokeUsesItsWindowNotTheCanvas)
{
    context.antialiasing = AntialiasLevel::strong;
    context.brushSize = 16;
    PaintUndoStack undo(10);
    BrushTool brush;
    PixelRect window;
    std::int64_t peak = 0;
    PixelRect affected;
    {
        PeakHeapScope scope;
        brush.handle(ToolEvent::down(2000, 2000), canvas, undo, context);
        for (int i = 1; i <= 60; ++i)
            affected = brush.handle(ToolEvent::drag(2000 + 5 * i, 2000 + (i % 2 ? 80 : -80)), canvas, undo, context);
        window = brush.stroke.coverage->window();
        brush.handle(ToolEvent::up(2300, 2000), canvas, undo, context);
        peak = scope.peak();
    }
    // The mask, the window's masks and originals (twice while it moves into a larger one) and the saved pixels.
    const std::int64_t bound = kMaskBytes + 16 * window.area() + 64 * affected.area() + 256 * 1024;
    EXPECT_LE(peak, bound);
    EXPECT_LT(peak, kCanvasBytes / 4);
    EXPECT_LT(window.area(), 1'000'000);
}

TEST_F(PaintMemoryTest, FillingAUniformCanvasSavesItOnceAndNothingMore)
{
    PaintUndoStack undo(10);
    FloodFillTool fill;
    context.primary = RGBA::black;
    PeakHeapScope scope;
    fill.handle(ToolEvent::down(5, 5), canvas, undo, context);
    EXPECT_LE(scope.peak(), kCanvasBytes + 64 * 1024);  // the undo copy of the one block, no mask
    EXPECT_EQ(undo.pendingPatchCount(), 1);
}

TEST_F(PaintMemoryTest, FillingAMazeStaysWithinTheSavedPixels)
{
    // A serpentine: walls every fourth row with the gap alternating between the two ends.
    for (qint64 y = 3; y < kSide; y += 4)
        canvas.fill({(y / 4) % 2 ? 0 : 2, y, kSide - 2, 1}, RGBA::black);
    PaintUndoStack undo(10);
    FloodFillTool fill;
    context.primary = RGBA::black;
    std::int64_t fillPeak = 0;
    const PixelRect filled = [&] {
        PeakHeapScope scope;
        const PixelRect r = fill.handle(ToolEvent::down(0, 0), canvas, undo, context);
        fillPeak = scope.peak();
        return r;
    }();
    EXPECT_EQ(filled, canvas.bounds());
    EXPECT_EQ(canvas.pixel(kSide - 1, kSide - 2), RGBA::black);
    const std::int64_t saved = 3 * kSide * kSide;  // three of every four rows
    const std::int64_t bookkeeping = 512 * undo.pendingPatchCount();
    EXPECT_LE(fillPeak, saved + kMaskBytes + bookkeeping + 1024 * 1024);

    // Merging the saved blocks at commit needs at most a second copy of them.
    PeakHeapScope commitScope;
    undo.commit();
    EXPECT_LE(commitScope.peak(), 2 * saved + bookkeeping + 1024 * 1024);
}

TEST(PaintUndoMemoryTest, TheHistoryStaysWithinItsByteLimit)
{
    Canvas canvas(1000, 1000, RGBA::white);
    ToolContext context;
    context.brushSize = 40;
    context.brushTip = BrushTip::square;
    constexpr std::int64_t limit = 1024 * 1024;
    PeakHeapScope scope;
    {
        PaintUndoStack undo(1000, limit);
        BrushTool brush;
        for (int stroke = 0; stroke < 20; ++stroke) {
            const qint64 y = 20 + 45 * stroke;
            brush.handle(ToolEvent::down(20, y), canvas, undo, context);
            brush.handle(ToolEvent::up(980, y), canvas, undo, context);
            undo.commit();
            if (undo.depth() > 1) {
                ASSERT_LE(undo.estimatedBytes(), limit);
            }
        }
        EXPECT_LT(undo.depth(), 20);
        // What the stack really holds stays near its estimate.
        EXPECT_LE(scope.retained(), limit + limit / 4);
    }
    EXPECT_LE(scope.retained(), 64 * 1024);
}

}  // namespace
