#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "PaintCore/BrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/CoverageShape.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/StrokeLayer.h"
#include "PaintCore/ToolContext.h"

using namespace qv::paint;

namespace {

std::optional<StrokeLayer::Paint> black(qint64, qint64, bool)
{
    return StrokeLayer::Paint{RGBA::black, 255};
}

class StrokeLayerTest : public testing::Test {
protected:
    Canvas canvas{200, 200, RGBA::white};
    PaintUndoStack undo{10};
};

TEST_F(StrokeLayerTest, ClampsItsSampleCount)
{
    EXPECT_EQ(StrokeLayer(0).samples(), 1);
    EXPECT_EQ(StrokeLayer(0).full(), 0x1);
    EXPECT_EQ(StrokeLayer(9).samples(), 4);
    EXPECT_EQ(StrokeLayer(9).full(), 0xFFFF);
    EXPECT_EQ(StrokeLayer(3).full(), 0x1FF);
    EXPECT_EQ(StrokeLayer(2).full(), 0xF);
    EXPECT_EQ(StrokeLayer(3).reallocationCount(), 0);
}

TEST_F(StrokeLayerTest, CoversPixelCentresHalfOpen)
{
    StrokeLayer layer(1);
    const PixelRect changed = layer.add(CoverageShape::disc({100.5, 100.5}, 5), nullptr, canvas, undo, "Brush", black);
    EXPECT_EQ(changed, (PixelRect{95, 96, 10, 9}));
    struct Row {
        qint64 y, first, last;
    };
    const std::array rows{Row{96, 97, 102},  Row{97, 96, 103},  Row{98, 96, 104},  Row{99, 96, 104}, Row{100, 95, 104},
                          Row{101, 96, 104}, Row{102, 96, 104}, Row{103, 96, 103}, Row{104, 97, 102}};
    for (qint64 y = 90; y <= 110; ++y)
        for (qint64 x = 90; x <= 110; ++x) {
            bool inside = false;
            for (const Row& r : rows)
                inside = inside || (r.y == y && x >= r.first && x <= r.last);
            ASSERT_EQ(canvas.pixel(x, y), inside ? RGBA::black : RGBA::white) << x << "," << y;
        }
}

TEST_F(StrokeLayerTest, RepeatingAShapeChangesNothing)
{
    StrokeLayer layer(4);
    const CoverageShape disc = CoverageShape::disc({50.5, 50.5}, 3.2);
    EXPECT_FALSE(layer.add(disc, nullptr, canvas, undo, "Brush", black).isEmpty());
    undo.commit();
    const auto before = canvas.pixelBytes();
    EXPECT_EQ(layer.add(disc, nullptr, canvas, undo, "Brush", black), PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_EQ(canvas.pixelBytes(), before);
}

TEST_F(StrokeLayerTest, OverlapsNeverDarkenTwice)
{
    const auto translucent = [](qint64, qint64, bool) {
        return std::optional<StrokeLayer::Paint>(StrokeLayer::Paint{RGBA::black, 128});
    };
    StrokeLayer layer(3);
    layer.add(CoverageShape::disc({40.5, 40.5}, 6), nullptr, canvas, undo, "Brush", translucent);
    layer.add(CoverageShape::disc({44.5, 40.5}, 6), nullptr, canvas, undo, "Brush", translucent);
    const RGBA overlap = canvas.pixel(42, 40);
    const RGBA single = canvas.pixel(37, 40);  // covered fully by the first disc only
    EXPECT_EQ(overlap, single);
    EXPECT_EQ(overlap, (RGBA{127, 127, 127, 255}));
}

TEST_F(StrokeLayerTest, TurnsCoveredSamplesIntoCoverage)
{
    // Two rectangles in one stroke cover the first `count` sub-samples of pixel (10, 10) in row order; black over
    // white then reads 255 − coverage.
    const std::array<std::vector<int>, 4> table{
        std::vector<int>{0, 255},
        std::vector<int>{0, 64, 128, 191, 255},
        std::vector<int>{0, 28, 57, 85, 113, 142, 170, 198, 227, 255},
        std::vector<int>{0, 16, 32, 48, 64, 80, 96, 112, 128, 143, 159, 175, 191, 207, 223, 239, 255},
    };
    for (int s = 1; s <= 4; ++s)
        for (int count = 0; count <= s * s; ++count) {
            SCOPED_TRACE(testing::Message() << "samples " << s << " count " << count);
            Canvas c(20, 20, RGBA::white);
            PaintUndoStack u(1);
            StrokeLayer layer(s);
            const double q = double(count / s) / s, r = double(count % s) / s;
            const auto rect = [](double x0, double y0, double x1, double y1) {
                return CoverageShape::polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
            };
            layer.add(rect(10, 10, 11, 10 + q), nullptr, c, u, "t", black);
            layer.add(rect(10, 10 + q, 10 + r, 10 + q + 1.0 / s), nullptr, c, u, "t", black);
            EXPECT_EQ(std::popcount(layer.bitsAt(10, 10)), count);
            EXPECT_EQ(255 - c.pixel(10, 10).r, table[size_t(s - 1)][size_t(count)]);
        }
}

TEST_F(StrokeLayerTest, PaintsTheBrushExampleAtStrongSmoothing)
{
    StrokeLayer layer(4);
    const PixelRect r = layer.add(CoverageShape::disc({50.5, 50.5}, 0.5), nullptr, canvas, undo, "Brush", black);
    EXPECT_EQ(r, (PixelRect{50, 50, 1, 1}));
    EXPECT_EQ(std::popcount(layer.bitsAt(50, 50)), 12);
    EXPECT_EQ(canvas.pixel(50, 50), (RGBA{64, 64, 64, 255}));  // coverage 191
}

TEST_F(StrokeLayerTest, DegenerateShapesCoverWhatTheyShould)
{
    std::vector<CoverageShape::Interval> intervals;
    std::vector<double> crossings;
    CoverageShape::polygon({}).appendIntervals(0.5, intervals, crossings);
    CoverageShape::polygon({{0, 0}}).appendIntervals(0.5, intervals, crossings);
    EXPECT_TRUE(intervals.empty());

    // A ring without a hole is its outer ellipse; a capsule with coinciding ends is a disc.
    for (double y = 0.25; y < 20; y += 0.5) {
        std::vector<CoverageShape::Interval> a, b;
        CoverageShape::ring({10, 10}, 6, 4, 0, 0).appendIntervals(y, a, crossings);
        CoverageShape::ellipse({10, 10}, 6, 4).appendIntervals(y, b, crossings);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_DOUBLE_EQ(a[i].left, b[i].left);
            EXPECT_DOUBLE_EQ(a[i].right, b[i].right);
        }
    }
    Canvas c1(30, 30, RGBA::white), c2(30, 30, RGBA::white);
    StrokeLayer l1(3), l2(3);
    l1.add(CoverageShape::capsule({12.5, 12.5}, {12.5, 12.5}, 4), nullptr, c1, undo, "t", black);
    l2.add(CoverageShape::disc({12.5, 12.5}, 4), nullptr, c2, undo, "t", black);
    EXPECT_TRUE(c1.snapshotEquals(c2));

    // A ring with a hole leaves the hole alone.
    Canvas ringCanvas(30, 30, RGBA::white);
    StrokeLayer ring(1);
    ring.add(CoverageShape::ring({15, 15}, 10, 10, 5, 5), nullptr, ringCanvas, undo, "t", black);
    EXPECT_EQ(ringCanvas.pixel(15, 15), RGBA::white);
    EXPECT_EQ(ringCanvas.pixel(7, 15), RGBA::black);
}

TEST_F(StrokeLayerTest, TellsThePaintFunctionAboutInnerShapes)
{
    const auto twoTone = [](qint64, qint64, bool touchesInner) {
        return std::optional<StrokeLayer::Paint>(
            StrokeLayer::Paint{touchesInner ? RGBA::black : RGBA{255, 0, 0, 255}, 255});
    };
    StrokeLayer layer(1);
    const CoverageShape inner = CoverageShape::disc({20.5, 20.5}, 2);
    layer.add(CoverageShape::disc({20.5, 20.5}, 6), &inner, canvas, undo, "t", twoTone);
    EXPECT_EQ(canvas.pixel(20, 20), RGBA::black);
    EXPECT_EQ(canvas.pixel(16, 20), (RGBA{255, 0, 0, 255}));
    // The inner masks follow the window when it grows, and a later piece without an inner shape keeps them.
    layer.add(CoverageShape::disc({150.5, 150.5}, 3), nullptr, canvas, undo, "t", twoTone);
    EXPECT_GE(layer.reallocationCount(), 2);
    layer.add(CoverageShape::disc({20.5, 20.5}, 7), nullptr, canvas, undo, "t", twoTone);
    EXPECT_EQ(canvas.pixel(20, 20), RGBA::black);
    EXPECT_EQ(canvas.pixel(14, 20), (RGBA{255, 0, 0, 255}));
}

TEST_F(StrokeLayerTest, IgnoresShapesOffTheCanvas)
{
    StrokeLayer layer(2);
    EXPECT_EQ(layer.add(CoverageShape::disc({-20, 50}, 5), nullptr, canvas, undo, "t", black), PixelRect::empty);
    EXPECT_EQ(layer.add(CoverageShape::disc({50, -20}, 5), nullptr, canvas, undo, "t", black), PixelRect::empty);
    EXPECT_EQ(layer.reallocationCount(), 0);
    EXPECT_EQ(layer.width(), 0);
    EXPECT_FALSE(undo.hasPendingAction());
}

TEST_F(StrokeLayerTest, SurvivesShapesThatAreNoNumbers)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    StrokeLayer layer(2);
    EXPECT_EQ(layer.add(CoverageShape::disc({nan, 5}, 3), nullptr, canvas, undo, "t", black), PixelRect::empty);
    const PixelRect huge = layer.add(CoverageShape::disc({50, 50}, inf), nullptr, canvas, undo, "t", black);
    EXPECT_TRUE(canvas.bounds().united(huge) == canvas.bounds());
    layer.add(CoverageShape::capsule({0, 0}, {inf, inf}, 2), nullptr, canvas, undo, "t", black);
    layer.add(CoverageShape::polygon({{0, 0}, {nan, 5}, {5, 5}, {1e300, -1e300}}), nullptr, canvas, undo, "t", black);
    EXPECT_LE(layer.width(), canvas.width());
}

TEST_F(StrokeLayerTest, GrowsItsWindowWithMargins)
{
    Canvas large(800, 600, RGBA::white);
    StrokeLayer layer(2);
    layer.add(CoverageShape::disc({100.5, 100.5}, 5), nullptr, large, undo, "t", black);
    EXPECT_EQ(layer.window(), (PixelRect{63, 63, 75, 75}));
    EXPECT_EQ(layer.reallocationCount(), 1);
    layer.add(CoverageShape::disc({105.5, 102.5}, 5), nullptr, large, undo, "t", black);
    EXPECT_EQ(layer.reallocationCount(), 1);  // still inside
    layer.add(CoverageShape::disc({135.5, 100.5}, 5), nullptr, large, undo, "t", black);
    EXPECT_EQ(layer.window(), (PixelRect{24, 31, 156, 139}));
    EXPECT_EQ(layer.reallocationCount(), 2);
    // Masks survive the move into the larger window.
    EXPECT_EQ(layer.bitsAt(100, 100), layer.full());

    // A steady stroke across the canvas reallocates rarely.
    StrokeLayer steady(3);
    for (int x = 10; x < 790; x += 4)
        steady.add(CoverageShape::disc({x + 0.5, 300.5}, 6), nullptr, large, undo, "t", black);
    // Each growth adds half the new extent, so a stroke across 780 pixels needs only a handful.
    EXPECT_LE(steady.reallocationCount(), 8);
    EXPECT_TRUE(large.bounds().united(steady.window()) == large.bounds());
}

}  // namespace

namespace {

/// FNV-1a over the canvas bytes, to pin a long stroke's pixels.
std::uint64_t digest(const Canvas& picture)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : picture.pixelBytes())
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

/// A background whose every pixel differs from its neighbours, so each composite shows which original it used.
Canvas patterned(qint64 width, qint64 height)
{
    Canvas picture(width, height, RGBA::white);
    for (qint64 y = 0; y < height; ++y)
        for (qint64 x = 0; x < width; ++x)
            picture.setPixel(x, y, {std::uint8_t(x * 7 + y), std::uint8_t(y * 3), std::uint8_t(x ^ y), 255});
    return picture;
}

TEST(StrokeLayerPixelsTest, ALongStrokeWithInnerShapesPaintsItsPinnedPixelsAndUndoesToTheStart)
{
    Canvas picture = patterned(700, 500);
    const Canvas start = picture.clone();
    PaintUndoStack history(10);
    StrokeLayer layer(3);
    const auto paint = [](qint64 x, qint64 y, bool touchesInner) -> std::optional<StrokeLayer::Paint> {
        if ((x + y) % 7 == 0)
            return std::nullopt;
        return StrokeLayer::Paint{touchesInner ? RGBA{10, 200, 30, 200} : RGBA{200, 20, 90, 160},
                                  std::uint8_t(128 + (x * y) % 128)};
    };
    // A wave across many of the window's growths, going back over itself, with an inner disc every third piece.
    Vec previous{10, 250};
    for (int i = 1; i < 400; ++i) {
        const Vec next{10 + i * 1.7, 250 + 200 * std::sin(i / 30.0)};
        const CoverageShape inner = CoverageShape::disc(next, 3);
        layer.add(CoverageShape::capsule(previous, next, 9), i % 3 == 0 ? &inner : nullptr, picture, history, "t",
                  paint);
        previous = next;
    }
    EXPECT_EQ(digest(picture), 7194670342738889808ull);
    history.commit();
    EXPECT_TRUE(history.undo(picture));
    EXPECT_TRUE(picture.snapshotEquals(start));
}

TEST(StrokeLayerPixelsTest, ASmoothBrushStrokeAcrossTheCanvasPaintsItsPinnedPixels)
{
    Canvas picture = patterned(600, 600);
    const Canvas start = picture.clone();
    PaintUndoStack history(10);
    ToolContext context;
    context.brushSize = 16;
    context.brushTip = BrushTip::round;
    context.antialiasing = AntialiasLevel::medium;
    context.primary = RGBA{200, 30, 30, 255};
    BrushTool brush;
    brush.handle(ToolEvent::down(7, 300), picture, history, context);
    for (int i = 1; i < 149; ++i)
        brush.handle(ToolEvent::drag(7 + 4 * i, 300 + qint64(std::lround(220 * std::sin(i / 12.0)))), picture, history,
                     context);
    brush.handle(ToolEvent::up(7 + 4 * 149, 300), picture, history, context);
    EXPECT_EQ(digest(picture), 15976380367041154777ull);
    history.commit();
    EXPECT_TRUE(history.undo(picture));
    EXPECT_TRUE(picture.snapshotEquals(start));
}

}  // namespace
