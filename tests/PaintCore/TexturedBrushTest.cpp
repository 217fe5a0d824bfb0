#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

#include "NumberedCanvas.h"
#include "PaintCore/Bresenham.h"
#include "PaintCore/BrushStamp.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ShapeTexture.h"
#include "PaintCore/StrokeLayer.h"
#include "PaintCore/TexturedBrushTool.h"
#include "PaintCore/ToolContext.h"

using namespace qv::paint;

namespace {

using PixelSet = std::set<std::pair<qint64, qint64>>;

using qv::paint::test::changedPixels;

class TexturedBrushTest : public testing::Test {
protected:
    TexturedBrushTest() { context.primary = color; }

    PixelRect stroke(TexturedBrushTool& tool, Canvas& on, const std::vector<PixelPoint>& points)
    {
        PixelRect r = tool.handle(ToolEvent::down(points[0].x, points[0].y), on, undo, context);
        for (size_t i = 1; i + 1 < points.size(); ++i)
            r = tool.handle(ToolEvent::drag(points[i].x, points[i].y), on, undo, context);
        if (points.size() > 1)
            tool.handle(ToolEvent::up(points.back().x, points.back().y), on, undo, context);
        undo.commit();
        return r;
    }

    static constexpr RGBA color{200, 100, 50, 255};
    Canvas canvas{60, 40, RGBA::white};
    PaintUndoStack undo{20};
    ToolContext context;
};

TEST_F(TexturedBrushTest, CrayonGrainIsFixedToTheCanvas)
{
    context.brushSize = 6;
    const std::vector<PixelPoint> path{{5, 5}, {30, 20}, {50, 8}};
    TexturedBrushTool first(BrushKind::crayon, 42);
    stroke(first, canvas, path);
    const Canvas once = canvas.clone();
    EXPECT_FALSE(once.snapshotEquals(Canvas(60, 40, RGBA::white)));

    // A second pass in the same colour hits the same grain and changes nothing.
    stroke(first, canvas, path);
    EXPECT_TRUE(canvas.snapshotEquals(once));

    // Another tool with the same seed paints the same grain; another seed does not.
    Canvas other(60, 40, RGBA::white);
    TexturedBrushTool twin(BrushKind::crayon, 42);
    stroke(twin, other, path);
    EXPECT_TRUE(other.snapshotEquals(once));
    Canvas third(60, 40, RGBA::white);
    TexturedBrushTool stranger(BrushKind::crayon, 43);
    stroke(stranger, third, path);
    EXPECT_FALSE(third.snapshotEquals(once));

    // Only grain pixels are written, with the colour as it is, alpha included.
    for (const auto& [x, y] : changedPixels(once, Canvas(60, 40, RGBA::white))) {
        EXPECT_LT(textureNoise(x, y, 42), 0.45);
        EXPECT_EQ(once.pixel(x, y), color);
    }
    EXPECT_EQ(undo.undoLabels().back(), QStringLiteral("TexturedBrush"));
}

TEST_F(TexturedBrushTest, NaturalPencilFootprints)
{
    struct Case {
        qint64 brushSize;
        qint64 tip;
    };
    for (const Case c : {Case{10, 2}, Case{2, 1}}) {
        SCOPED_TRACE(c.brushSize);
        context.brushSize = c.brushSize;
        Canvas on(60, 40, RGBA::white);
        TexturedBrushTool pencil(BrushKind::naturalPencil, 7);
        stroke(pencil, on, {{10, 10}, {40, 25}});
        PixelSet footprint;
        for (const PixelPoint& p : Bresenham::line({10, 10}, {40, 25}))
            for (const PixelRect& row : BrushStamp::rows(p.x, p.y, c.tip, BrushTip::round))
                for (qint64 x = row.x; x < row.maxX(); ++x)
                    footprint.insert({x, row.y});
        const PixelSet changed = changedPixels(on, Canvas(60, 40, RGBA::white));
        EXPECT_FALSE(changed.empty());
        for (const auto& pixel : changed)
            EXPECT_TRUE(footprint.contains(pixel)) << pixel.first << "," << pixel.second;
    }
}

TEST_F(TexturedBrushTest, OilDarkensTowardsTheRim)
{
    // A seed whose grain paints both pixels of interest.
    std::uint64_t seed = 0;
    while (!(textureNoise(10, 10, seed) < 0.7 && textureNoise(8, 10, seed) < 0.7))
        ++seed;
    context.brushSize = 5;
    TexturedBrushTool oil(BrushKind::oil, seed);
    const PixelRect r = oil.handle(ToolEvent::down(10, 10), canvas, undo, context);
    EXPECT_EQ(r, (PixelRect{8, 8, 5, 5}));
    EXPECT_EQ(canvas.pixel(10, 10), color);
    EXPECT_EQ(canvas.pixel(8, 10), (RGBA{155, 77, 38, 255}));
}

TEST_F(TexturedBrushTest, CalligraphyPens)
{
    struct Case {
        BrushKind kind;
        qint64 size;
        PixelSet expected;
    };
    const std::array cases{
        Case{BrushKind::calligraphy1, 4, {{19, 19}, {20, 20}, {21, 21}}},
        Case{BrushKind::calligraphy2, 4, {{19, 21}, {20, 20}, {21, 19}}},
        Case{BrushKind::calligraphy1, 1, {{20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        context.brushSize = c.size;
        Canvas on(60, 40, RGBA::white);
        TexturedBrushTool pen(c.kind, 1);
        pen.handle(ToolEvent::down(20, 20), on, undo, context);
        EXPECT_EQ(changedPixels(on, Canvas(60, 40, RGBA::white)), c.expected);
    }
}

TEST_F(TexturedBrushTest, LayerKindsDoNotDarkenWhereAStrokeCrossesItself)
{
    struct Case {
        BrushKind kind;
        double radius;
        std::uint8_t alpha;
    };
    for (const Case c : {Case{BrushKind::marker, 2, 128}, Case{BrushKind::watercolor, 3, 64}}) {
        SCOPED_TRACE(int(c.kind));
        context.brushSize = 4;
        // One dab is a disc of the kind's radius, composited once.
        Canvas dab(60, 40, RGBA::white);
        TexturedBrushTool tool(c.kind, 3);
        tool.handle(ToolEvent::down(20, 20), dab, undo, context);
        Canvas disc(60, 40, RGBA::white);
        PaintUndoStack discUndo(2);
        StrokeLayer layer(1);
        const StrokeLayer::Paint paint{color, c.alpha};
        layer.add(CoverageShape::disc({20.5, 20.5}, c.radius), nullptr, disc, discUndo, QString(),
                  [&](qint64, qint64, bool) -> std::optional<StrokeLayer::Paint> { return paint; });
        EXPECT_TRUE(dab.snapshotEquals(disc));
        tool.handle(ToolEvent::up(20, 20), dab, undo, context);

        // A loop over its own start: the crossing looks like any pixel covered once.
        Canvas loop(60, 40, RGBA::white);
        stroke(tool, loop, {{10, 20}, {40, 20}, {40, 30}, {25, 30}, {25, 5}});
        const RGBA once = color.composited(RGBA::white, c.alpha);
        EXPECT_EQ(loop.pixel(25, 20), once);
        EXPECT_EQ(loop.pixel(15, 20), once);
        // A second stroke darkens.
        stroke(tool, loop, {{10, 20}, {20, 20}});
        EXPECT_EQ(loop.pixel(15, 20), color.composited(once, c.alpha));
    }
}

TEST_F(TexturedBrushTest, StrayAndStandingEvents)
{
    TexturedBrushTool tool(BrushKind::crayon, 5);
    EXPECT_EQ(tool.handle(ToolEvent::drag(5, 5), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(tool.lastEventRegion(), PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());

    const PixelRect first = tool.handle(ToolEvent::down(5, 5), canvas, undo, context);
    EXPECT_EQ(first, (PixelRect{5, 5, 1, 1}));
    EXPECT_EQ(tool.handle(ToolEvent::drag(5, 5), canvas, undo, context), first);
    EXPECT_EQ(tool.lastEventRegion(), PixelRect::empty);
    tool.handle(ToolEvent::drag(8, 5), canvas, undo, context);
    EXPECT_EQ(tool.lastEventRegion(), (PixelRect{6, 5, 3, 1}));
    EXPECT_EQ(tool.handle(ToolEvent::up(8, 5), canvas, undo, context), (PixelRect{5, 5, 4, 1}));
    EXPECT_EQ(tool.lastEventRegion(), PixelRect::empty);

    // Off the canvas nothing is recorded.
    undo.commit();
    tool.handle(ToolEvent::down(-50, -50), canvas, undo, context);
    tool.handle(ToolEvent::up(-40, -50), canvas, undo, context);
    EXPECT_FALSE(undo.hasPendingAction());

    EXPECT_FALSE(tool.setKind(BrushKind::airbrush));
    EXPECT_EQ(tool.kind(), BrushKind::crayon);
    EXPECT_TRUE(tool.setKind(BrushKind::oil));
    EXPECT_EQ(tool.seed(), 5u);
    EXPECT_EQ(TexturedBrushTool(BrushKind::brush, 1).kind(), BrushKind::calligraphy1);
}

}  // namespace
