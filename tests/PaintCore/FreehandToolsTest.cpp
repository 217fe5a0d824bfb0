#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "NumberedCanvas.h"
#include "PaintCore/Bresenham.h"
#include "PaintCore/BrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/EraserTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PencilTool.h"
#include "PaintCore/TexturedBrushTool.h"
#include "PaintCore/ToolContext.h"
#include "TestColors.h"

using namespace qv::paint;

namespace {

using qv::test::blue;
using qv::test::red;

using qv::paint::test::changedPixels;

class FreehandToolsTest : public testing::Test {
protected:
    FreehandToolsTest()
    {
        context.primary = red;
        context.secondary = blue;
    }

    Canvas canvas{100, 100, RGBA::white};
    PaintUndoStack undo{20};
    ToolContext context;
};

TEST_F(FreehandToolsTest, PencilDragSetsTheLineAfterThePreviousPoint)
{
    PencilTool pencil;
    EXPECT_EQ(pencil.name(), QStringLiteral("Pencil"));
    EXPECT_EQ(pencil.handle(ToolEvent::down(10, 10), canvas, undo, context), (PixelRect{10, 10, 1, 1}));
    const Canvas before = canvas.clone();
    const PixelRect stroke = pencil.handle(ToolEvent::drag(17, 13), canvas, undo, context);
    std::set<std::pair<qint64, qint64>> expected;
    const auto line = Bresenham::line({10, 10}, {17, 13});
    for (size_t i = 1; i < line.size(); ++i)
        expected.insert({line[i].x, line[i].y});
    EXPECT_EQ(changedPixels(canvas, before), expected);
    EXPECT_EQ(stroke, (PixelRect{10, 10, 8, 4}));
    EXPECT_EQ(pencil.lastEventRegion(), (PixelRect{11, 10, 7, 4}));
    EXPECT_EQ(canvas.pixel(17, 13), red);
}

TEST_F(FreehandToolsTest, PencilOfNoSizeStampsOnePixel)
{
    context.pencilSize = 0;
    context.pencilTip = BrushTip::round;
    PencilTool pencil;
    pencil.handle(ToolEvent::down(5, 5), canvas, undo, context);
    EXPECT_EQ(changedPixels(canvas, Canvas(100, 100, RGBA::white)), (std::set<std::pair<qint64, qint64>>{{5, 5}}));
}

TEST_F(FreehandToolsTest, BrushWithASquareTipStaysHardEdged)
{
    context.antialiasing = AntialiasLevel::light;
    context.brushTip = BrushTip::square;
    context.brushSize = 3;
    BrushTool brush;
    brush.handle(ToolEvent::down(20, 20), canvas, undo, context);
    EXPECT_FALSE(brush.stroke.coverage.has_value());
    brush.handle(ToolEvent::drag(30, 25), canvas, undo, context);
    for (qint64 y = 0; y < 100; ++y)
        for (qint64 x = 0; x < 100; ++x) {
            const RGBA p = canvas.pixel(x, y);
            ASSERT_TRUE(p == RGBA::white || p == red) << x << "," << y;
        }
}

TEST_F(FreehandToolsTest, SmoothBrushPaintsCoverage)
{
    context.antialiasing = AntialiasLevel::strong;
    context.brushTip = BrushTip::round;
    context.brushSize = 1;
    context.primary = RGBA::black;
    BrushTool brush;
    EXPECT_EQ(brush.handle(ToolEvent::down(50, 50), canvas, undo, context), (PixelRect{50, 50, 1, 1}));
    ASSERT_TRUE(brush.stroke.coverage.has_value());
    EXPECT_EQ(brush.stroke.coverage->samples(), 4);
    EXPECT_EQ(changedPixels(canvas, Canvas(100, 100, RGBA::white)), (std::set<std::pair<qint64, qint64>>{{50, 50}}));
    EXPECT_EQ(canvas.pixel(50, 50), (RGBA{64, 64, 64, 255}));
}

TEST_F(FreehandToolsTest, SmoothStrokeGoingBackOverItselfDoesNotDarken)
{
    context.antialiasing = AntialiasLevel::medium;
    context.brushSize = 7;
    BrushTool once, twice;
    Canvas other = canvas.clone();
    once.handle(ToolEvent::down(10, 40), canvas, undo, context);
    once.handle(ToolEvent::up(60, 45), canvas, undo, context);
    twice.handle(ToolEvent::down(10, 40), other, undo, context);
    twice.handle(ToolEvent::drag(60, 45), other, undo, context);
    twice.handle(ToolEvent::drag(10, 40), other, undo, context);
    twice.handle(ToolEvent::up(60, 45), other, undo, context);
    EXPECT_TRUE(canvas.snapshotEquals(other));
    EXPECT_FALSE(once.stroke.coverage.has_value());  // the layer lives for one stroke only
}

TEST_F(FreehandToolsTest, EraserPaintsTheOtherWell)
{
    EraserTool eraser;
    EXPECT_EQ(eraser.name(), QStringLiteral("Eraser"));
    eraser.handle(ToolEvent::down(5, 5, false), canvas, undo, context);
    eraser.handle(ToolEvent::up(5, 5), canvas, undo, context);
    EXPECT_EQ(canvas.pixel(5, 5), blue);
    eraser.handle(ToolEvent::down(20, 20, true), canvas, undo, context);
    eraser.handle(ToolEvent::up(20, 20), canvas, undo, context);
    EXPECT_EQ(canvas.pixel(20, 20), red);
}

TEST_F(FreehandToolsTest, ReportsTheStrokeAndTheLatestEvent)
{
    context.brushSize = 1;
    BrushTool brush;
    brush.handle(ToolEvent::down(10, 10), canvas, undo, context);
    const PixelRect afterDrag = brush.handle(ToolEvent::drag(20, 10), canvas, undo, context);
    EXPECT_EQ(afterDrag, (PixelRect{10, 10, 11, 1}));
    EXPECT_EQ(brush.handle(ToolEvent::drag(20, 10), canvas, undo, context), afterDrag);
    EXPECT_EQ(brush.lastEventRegion(), PixelRect::empty);
    EXPECT_EQ(brush.handle(ToolEvent::up(20, 12), canvas, undo, context), (PixelRect{10, 10, 11, 3}));
    EXPECT_EQ(brush.lastEventRegion(), (PixelRect{20, 11, 1, 2}));
    EXPECT_EQ(brush.handle(ToolEvent::drag(40, 40), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(brush.handle(ToolEvent::up(40, 40), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(canvas.pixel(40, 40), RGBA::white);
}

TEST_F(FreehandToolsTest, EventsWithoutAPressDrawNothing)
{
    PencilTool pencil;
    EXPECT_EQ(pencil.handle(ToolEvent::drag(3, 3), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(pencil.handle(ToolEvent::up(4, 4), canvas, undo, context), PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_FALSE(pencil.preview().has_value());
    EXPECT_FALSE(pencil.anchor().has_value());
    EXPECT_FALSE(pencil.takePending().has_value());
    EXPECT_FALSE(pencil.takePending().has_value());
}

TEST_F(FreehandToolsTest, StampsOutsideTheCanvasRecordNothing)
{
    context.brushSize = 5;
    BrushTool brush;
    EXPECT_EQ(brush.handle(ToolEvent::down(-50, -50), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(brush.handle(ToolEvent::drag(-40, -60), canvas, undo, context), PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());
    // Half on the canvas: only the clipped runs change.
    EXPECT_EQ(brush.handle(ToolEvent::drag(0, 0), canvas, undo, context), (PixelRect{0, 0, 3, 3}));
}

TEST_F(FreehandToolsTest, OneStrokeIsOneUndoStep)
{
    const Canvas before = canvas.clone();
    context.antialiasing = AntialiasLevel::strong;
    context.brushSize = 9;
    BrushTool brush;
    brush.handle(ToolEvent::down(10, 10), canvas, undo, context);
    for (int i = 1; i <= 20; ++i)
        brush.handle(ToolEvent::drag(10 + 4 * i, 10 + 3 * (i % 5)), canvas, undo, context);
    brush.handle(ToolEvent::up(90, 90), canvas, undo, context);
    EXPECT_EQ(undo.pendingLabel(), QStringLiteral("Brush"));
    undo.commit();
    const Canvas after = canvas.clone();
    EXPECT_EQ(undo.depth(), 1);
    ASSERT_TRUE(undo.undo(canvas));
    EXPECT_TRUE(canvas.snapshotEquals(before));
    ASSERT_TRUE(undo.redo(canvas));
    EXPECT_TRUE(canvas.snapshotEquals(after));
}

// A stroke between points far outside the canvas paints what the same line between near points paints: only
// the stretch whose stamps can reach the canvas is walked, so ends at ±2^40 (or beyond ±2^62) cost no more
// memory or time than the canvas.
TEST_F(FreehandToolsTest, FarApartPointsPaintLikeTheLineNearTheCanvas)
{
    constexpr qint64 far = qint64(1) << 40;
    constexpr qint64 huge = qint64(1) << 62;
    struct Segment {
        const char* name;
        PixelPoint from, to;
        PixelPoint nearFrom, nearTo;  // the same line, beyond the reach of any tip used here
    };
    const std::array segments{
        Segment{"diagonal", {-far, -far}, {far, far}, {-40, -40}, {140, 140}},
        Segment{"half slope", {-far, -far / 2}, {far, far / 2}, {-40, -20}, {140, 70}},
        Segment{"vertical, upwards", {37, far}, {37, -far}, {37, 140}, {37, -40}},
        Segment{"beyond 2^62", {huge, huge}, {-huge, -huge}, {140, 140}, {-40, -40}},
    };
    struct Brush {
        const char* name;
        std::function<std::unique_ptr<Tool>()> make;
        std::function<void(ToolContext&)> setUp;
    };
    const std::array brushes{
        Brush{"pencil", [] { return std::make_unique<PencilTool>(); }, [](ToolContext& c) { c.pencilSize = 4; }},
        Brush{"square brush", [] { return std::make_unique<BrushTool>(); },
              [](ToolContext& c) {
                  c.brushSize = 7;
                  c.brushTip = BrushTip::square;
              }},
        Brush{"slash brush", [] { return std::make_unique<BrushTool>(); },
              [](ToolContext& c) {
                  c.brushSize = 5;
                  c.brushTip = BrushTip::slash;
              }},
        Brush{"eraser", [] { return std::make_unique<EraserTool>(); }, [](ToolContext& c) { c.brushSize = 3; }},
        Brush{"calligraphy", [] { return std::make_unique<TexturedBrushTool>(BrushKind::calligraphy2, 7); },
              [](ToolContext& c) { c.brushSize = 9; }},
        Brush{"oil", [] { return std::make_unique<TexturedBrushTool>(BrushKind::oil, 7); },
              [](ToolContext& c) { c.brushSize = 6; }},
        Brush{"watercolor", [] { return std::make_unique<TexturedBrushTool>(BrushKind::watercolor, 7); },
              [](ToolContext& c) { c.brushSize = 8; }},
    };
    for (const Brush& brush : brushes) {
        ToolContext toolContext = context;
        brush.setUp(toolContext);
        for (const Segment& segment : segments) {
            SCOPED_TRACE(std::string(brush.name) + ", " + segment.name);
            const auto stroke = [&](PixelPoint from, PixelPoint to) {
                Canvas painted(100, 100, RGBA::white);
                PaintUndoStack history(4);
                const auto tool = brush.make();
                tool->handle(ToolEvent::down(from.x, from.y), painted, history, toolContext);
                const PixelRect affected = tool->handle(ToolEvent::up(to.x, to.y), painted, history, toolContext);
                return std::make_pair(std::move(painted), affected);
            };
            const auto [farCanvas, farRect] = stroke(segment.from, segment.to);
            const auto [nearCanvas, nearRect] = stroke(segment.nearFrom, segment.nearTo);
            EXPECT_FALSE(nearRect.isEmpty());
            EXPECT_EQ(farRect, nearRect);
            EXPECT_TRUE(farCanvas.snapshotEquals(nearCanvas));
        }
    }
}

}  // namespace
