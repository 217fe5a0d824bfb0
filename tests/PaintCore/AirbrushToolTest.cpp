#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

#include "PaintCore/AirbrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"

using namespace qv::paint;

namespace {

std::set<std::pair<qint64, qint64>> blackPixels(const Canvas& c)
{
    std::set<std::pair<qint64, qint64>> out;
    for (qint64 y = 0; y < c.height(); ++y)
        for (qint64 x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) == RGBA::black)
                out.insert({x, y});
    return out;
}

TEST(SeededGeneratorTest, FollowsTheSplitMixSequence)
{
    SeededGenerator g{0};
    EXPECT_EQ(g.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(g.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(g.next(), 0x06C45D188009454Full);
    SeededGenerator h{0};
    h.next();
    EXPECT_EQ(h.state, 0x9E3779B97F4A7C15ull);
}

TEST(SeededGeneratorTest, DrawsUniformIntegersInRange)
{
    SeededGenerator g{42};
    std::array<int, 7> counts{};
    for (int i = 0; i < 7000; ++i) {
        const qint64 v = g.uniform(3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        ++counts[size_t(v + 3)];
    }
    for (int c : counts)
        EXPECT_GT(c, 800);
}

class AirbrushToolTest : public testing::Test {
protected:
    Canvas canvas{100, 100, RGBA::white};
    PaintUndoStack undo{10};
    ToolContext context;
};

TEST_F(AirbrushToolTest, SpraysTheSeededDots)
{
    AirbrushTool airbrush(0);
    EXPECT_EQ(airbrush.name(), QStringLiteral("Airbrush"));
    context.brushSize = 1;
    EXPECT_EQ(airbrush.handle(ToolEvent::down(10, 10), canvas, undo, context), (PixelRect{9, 9, 3, 3}));
    EXPECT_EQ(undo.pendingPatchCount(), 3);  // the three runs of the 3-pixel round stamp
    EXPECT_EQ(blackPixels(canvas), (std::set<std::pair<qint64, qint64>>{{11, 10}, {9, 11}, {9, 9}}));
    EXPECT_EQ(airbrush.lastEventRegion(), (PixelRect{9, 9, 3, 3}));
    undo.commit();
    EXPECT_EQ(undo.estimatedBytes(), 9 * 4 + PaintUndoStack::patchOverhead);  // merged into one block
}

TEST_F(AirbrushToolTest, DrawsASetNumberOfDotsPerBurst)
{
    const std::array<std::pair<qint64, qint64>, 7> dots{{{1, 3}, {2, 3}, {3, 3}, {4, 5}, {5, 8}, {8, 21}, {10, 33}}};
    for (const auto& [radius, count] : dots) {
        SCOPED_TRACE(radius);
        Canvas c(200, 200, RGBA::white);
        AirbrushTool airbrush(99);
        SeededGenerator reference{99};
        context.brushSize = radius;
        airbrush.handle(ToolEvent::down(100, 100), c, undo, context);
        for (qint64 i = 0; i < 2 * count; ++i)
            reference.uniform(radius);
        EXPECT_EQ(airbrush.generator, reference);
    }
}

TEST_F(AirbrushToolTest, KeepsDotsInsideTheRoundedDisc)
{
    for (const qint64 radius : {1, 2}) {
        SCOPED_TRACE(radius);
        Canvas c(40, 40, RGBA::white);
        AirbrushTool airbrush(7);
        context.brushSize = radius;
        airbrush.handle(ToolEvent::down(20, 20), c, undo, context);
        for (int i = 0; i < 300; ++i)
            airbrush.handle(ToolEvent::drag(20, 20), c, undo, context);
        airbrush.handle(ToolEvent::up(20, 20), c, undo, context);
        std::set<std::pair<qint64, qint64>> expected;
        for (qint64 dy = -radius; dy <= radius; ++dy)
            for (qint64 dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius + radius)
                    expected.insert({20 + dx, 20 + dy});
        EXPECT_EQ(blackPixels(c), expected);  // radius 2: the corners stay free, (2, 1) is reached
    }
}

TEST_F(AirbrushToolTest, ABurstOffTheCanvasLeavesTheSequenceAlone)
{
    context.brushSize = 3;
    AirbrushTool a(5), b(5);
    Canvas other = canvas.clone();
    EXPECT_EQ(a.handle(ToolEvent::down(-10, -10), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(a.lastEventRegion(), PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_EQ(a.generator, SeededGenerator{5});
    a.handle(ToolEvent::drag(30, 30), canvas, undo, context);
    b.handle(ToolEvent::down(30, 30), other, undo, context);
    EXPECT_TRUE(canvas.snapshotEquals(other));
}

TEST_F(AirbrushToolTest, SpraysOnlyWhileTracking)
{
    AirbrushTool airbrush(1);
    EXPECT_EQ(airbrush.handle(ToolEvent::drag(5, 5), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(airbrush.handle(ToolEvent::up(5, 5), canvas, undo, context), PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());
    context.brushSize = 2;
    airbrush.handle(ToolEvent::down(10, 10, true), canvas, undo, context);
    EXPECT_EQ(airbrush.color, context.secondary);
    EXPECT_EQ(airbrush.handle(ToolEvent::up(20, 10), canvas, undo, context), (PixelRect{8, 8, 15, 5}));
    EXPECT_FALSE(airbrush.tracking);
    EXPECT_EQ(airbrush.affected, PixelRect::empty);
    // The sequence carries on into the next stroke.
    EXPECT_NE(airbrush.generator, SeededGenerator{1});
}

}  // namespace
