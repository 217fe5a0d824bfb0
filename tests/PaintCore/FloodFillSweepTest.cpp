#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <QScopeGuard>

#include "FloodFillShapes.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/FloodFillKernels.h"
#include "PaintCore/FloodFillSweep.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"
#include "TestColors.h"

// The fill against a plain search on every shape, walked and swept, with each set of instructions.

using namespace qv::paint;

namespace {

using qv::test::everyShape;
using qv::test::reachedFrom;
using qv::test::red;
using qv::test::ShapeCase;

class FloodFillSweepTest : public testing::Test {
protected:
    FloodFillSweepTest() { context.primary = red; }

    void sweepFillsWhatTheWalkWould(FloodFillKernels::Instructions instructions, RGBA color, qint64 walkBlocks);

    ToolContext context;
    FloodFillTool fill;
};

// The fill changes exactly the pixels a plain search reaches on every shape.
TEST_F(FloodFillSweepTest, FillsWhatAPlainSearchReachesOnEveryShape)
{
    std::vector<ShapeCase> cases = everyShape();
    for (ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas& canvas = c.canvas;
        const std::vector<bool> reached = reachedFrom(canvas, c.seed);
        const Canvas before = canvas.clone();
        PaintUndoStack u(1);
        fill.handle(ToolEvent::down(c.seed.x, c.seed.y), canvas, u, context);
        for (qint64 y = 0; y < canvas.height(); ++y)
            for (qint64 x = 0; x < canvas.width(); ++x)
                ASSERT_EQ(canvas.pixel(x, y), reached[size_t(y * canvas.width() + x)] ? red : before.pixel(x, y))
                    << x << "," << y;
        u.commit();
        ASSERT_TRUE(u.undo(canvas));
        EXPECT_TRUE(canvas.snapshotEquals(before));
    }
}

// Past a number of blocks, the fill sweeps the canvas in memory order instead of walking the region: whether it
// hands over after no block, a few or never, it fills exactly what a plain search reaches, saves blocks no merge
// could join, and undo and redo give back exactly the pixels from before and after it.
// The same with the processor's widest instructions and with the baseline ones, and with fill colours that are
// translucent or fully transparent.
TEST_F(FloodFillSweepTest, TheSweepFillsWhatTheWalkWould)
{
    const auto restore = qScopeGuard([] { FloodFillKernels::use(FloodFillKernels::Instructions::widest); });
    for (const auto instructions : {FloodFillKernels::Instructions::widest, FloodFillKernels::Instructions::baseline})
        for (const RGBA color : {red, RGBA{200, 0, 0, 128}, RGBA{0, 0, 0, 0}})
            for (const qint64 walkBlocks : {qint64(0), qint64(1), qint64(5), qint64(40), qint64(1) << 40})
                sweepFillsWhatTheWalkWould(instructions, color, walkBlocks);
}

void FloodFillSweepTest::sweepFillsWhatTheWalkWould(FloodFillKernels::Instructions instructions, RGBA color,
                                                    qint64 walkBlocks)
{
    FloodFillKernels::use(instructions);
    context.primary = color;
    const bool wide = instructions == FloodFillKernels::Instructions::widest;
    {
        std::vector<ShapeCase> cases = everyShape();
        for (ShapeCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << ", " << walkBlocks << " blocks walked, " << (wide ? "widest" : "baseline")
                         << " instructions, colour " << int(color.r) << "," << int(color.a));
            Canvas& canvas = c.canvas;
            const std::vector<bool> reached = reachedFrom(canvas, c.seed);
            const Canvas before = canvas.clone();
            PaintUndoStack u(1);
            FloodFillTool tool(walkBlocks);
            const PixelRect affected = tool.handle(ToolEvent::down(c.seed.x, c.seed.y), canvas, u, context);
            for (qint64 y = 0; y < canvas.height(); ++y)
                for (qint64 x = 0; x < canvas.width(); ++x) {
                    const bool in = reached[size_t(y * canvas.width() + x)];
                    ASSERT_EQ(canvas.pixel(x, y), in ? color : before.pixel(x, y)) << x << "," << y;
                    ASSERT_TRUE(!in || affected.contains(x, y)) << x << "," << y;
                }
            u.commit();
            const std::vector<UndoPatch> saved = u.nextUndoPatches();
            EXPECT_EQ(PaintUndoStack::coalesced(saved).size(), saved.size());
            const Canvas after = canvas.clone();
            ASSERT_TRUE(u.undo(canvas));
            ASSERT_TRUE(canvas.snapshotEquals(before));
            ASSERT_TRUE(u.redo(canvas));
            ASSERT_TRUE(canvas.snapshotEquals(after));
        }
    }
}

// A sweep that joins an action other records opened saves its blocks as pixels, and undo still gives back exactly
// the pixels from before both.
TEST_F(FloodFillSweepTest, TheSweepInAnActionOthersOpenedUndoesExactly)
{
    for (ShapeCase& c : everyShape()) {
        SCOPED_TRACE(c.name);
        Canvas& canvas = c.canvas;
        const Canvas before = canvas.clone();
        PaintUndoStack u(1);
        u.record(canvas, {0, 0, 5, 3}, QStringLiteral("Pencil"));
        canvas.fill({0, 0, 5, 3}, RGBA{1, 2, 3, 255});
        const Canvas penciled = canvas.clone();
        FloodFillTool tool(0);
        tool.handle(ToolEvent::down(c.seed.x, c.seed.y), canvas, u, context);
        if (penciled.pixel(c.seed.x, c.seed.y) != red) {
            const std::vector<bool> reached = reachedFrom(penciled, c.seed);
            for (qint64 y = 0; y < canvas.height(); ++y)
                for (qint64 x = 0; x < canvas.width(); ++x)
                    ASSERT_EQ(canvas.pixel(x, y), reached[size_t(y * canvas.width() + x)] ? red : penciled.pixel(x, y))
                        << x << "," << y;
        }
        u.commit();
        ASSERT_TRUE(u.undo(canvas));
        ASSERT_TRUE(canvas.snapshotEquals(before));
    }
}

// A sweep over a canvas large enough that its working memory comes from kept pages, which the undo step then keeps
// its masks in: the fill, its undo and its redo are exact with either set of instructions, and filling again after
// the step was pushed (the block trimmed to the masks) undoes back to the first fill's pixels.
TEST_F(FloodFillSweepTest, ALargeSweepUndoesAndRedoesExactly)
{
    const auto restore = qScopeGuard([] { FloodFillKernels::use(FloodFillKernels::Instructions::widest); });
    for (const auto instructions : {FloodFillKernels::Instructions::widest, FloodFillKernels::Instructions::baseline}) {
        FloodFillKernels::use(instructions);
        Canvas canvas(1031, 301, RGBA::white);
        std::mt19937 random(41);
        for (qint64 y = 0; y < canvas.height(); ++y)
            for (qint64 x = 0; x < canvas.width(); ++x)
                if (random() % 100 < 38)
                    canvas.setPixel(x, y, RGBA::black);
        // A region walled off around the seed's corner and one along the last column.
        canvas.fill({0, 0, 40, 40}, RGBA::white);
        canvas.fill({1030, 0, 1, 301}, RGBA::white);
        canvas.fill({1029, 0, 1, 301}, RGBA::black);
        const std::vector<bool> reached = reachedFrom(canvas, {0, 0});
        const Canvas before = canvas.clone();
        PaintUndoStack u(5);
        FloodFillTool tool(0);
        tool.handle(ToolEvent::down(0, 0), canvas, u, context);
        for (qint64 y = 0; y < canvas.height(); ++y)
            for (qint64 x = 0; x < canvas.width(); ++x)
                ASSERT_EQ(canvas.pixel(x, y), reached[size_t(y * canvas.width() + x)] ? red : before.pixel(x, y))
                    << x << "," << y;
        u.commit();
        const Canvas first = canvas.clone();
        context.primary = RGBA{1, 2, 3, 4};
        tool.handle(ToolEvent::down(0, 0), canvas, u, context);
        context.primary = red;
        u.commit();
        const Canvas second = canvas.clone();
        ASSERT_TRUE(u.undo(canvas));
        ASSERT_TRUE(canvas.snapshotEquals(first));
        ASSERT_TRUE(u.undo(canvas));
        ASSERT_TRUE(canvas.snapshotEquals(before));
        ASSERT_TRUE(u.redo(canvas));
        ASSERT_TRUE(canvas.snapshotEquals(first));
        ASSERT_TRUE(u.redo(canvas));
        ASSERT_TRUE(canvas.snapshotEquals(second));
    }
}

// A sweep none of whose seeds holds the colour changes no pixel and records nothing, though it gives every pixel
// of the colour the fill's colour while it looks.
TEST_F(FloodFillSweepTest, TheSweepWithoutASeedOfTheColourChangesNothing)
{
    for (ShapeCase& c : everyShape()) {
        SCOPED_TRACE(c.name);
        Canvas& canvas = c.canvas;
        const Canvas before = canvas.clone();
        const RGBA target = canvas.pixel(c.seed.x, c.seed.y);
        const RGBA other = target == RGBA::black ? RGBA::white : RGBA::black;
        PaintUndoStack u(1);
        std::vector<PixelPoint> seeds;
        for (qint64 y = 0; y < canvas.height(); ++y)
            for (qint64 x = 0; x < canvas.width(); ++x)
                if (canvas.pixel(x, y) != target && seeds.size() < 3)
                    seeds.push_back({x, y});
        seeds.push_back({-1, 0});
        seeds.push_back({0, canvas.height()});
        EXPECT_EQ(FloodFillSweep::fill(canvas, u, seeds, target, other, QStringLiteral("Fill")), PixelRect::empty);
        EXPECT_TRUE(canvas.snapshotEquals(before));
        EXPECT_FALSE(u.hasPendingAction());
    }
}

}  // namespace
