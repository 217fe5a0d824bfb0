#include <gtest/gtest.h>

#include <queue>
#include <random>

#include "PaintCore/Canvas.h"
#include "PaintCore/EyedropperTool.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"
#include "TestColors.h"

using namespace qv::paint;

namespace {

using qv::test::red;

class FloodFillToolTest : public testing::Test {
protected:
    FloodFillToolTest() { context.primary = red; }

    PaintUndoStack undo{10};
    ToolContext context;
    FloodFillTool fill;
};

TEST_F(FloodFillToolTest, FillsAUniformCanvasInOneBlock)
{
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{99, 79}, std::pair{37, 51}}) {
        Canvas canvas(100, 80, RGBA::white);
        PaintUndoStack u(1);
        EXPECT_EQ(fill.handle(ToolEvent::down(x, y), canvas, u, context), (PixelRect{0, 0, 100, 80}));
        EXPECT_EQ(u.pendingPatchCount(), 1);
        EXPECT_EQ(u.pendingLabel(), QStringLiteral("Fill"));
        EXPECT_EQ(canvas.pixel(0, 0), red);
        EXPECT_EQ(canvas.pixel(99, 79), red);
        EXPECT_EQ(fill.handle(ToolEvent::drag(1, 1), canvas, u, context), (PixelRect{0, 0, 100, 80}));
        EXPECT_EQ(fill.handle(ToolEvent::up(1, 1), canvas, u, context), (PixelRect{0, 0, 100, 80}));
        EXPECT_EQ(fill.affected, PixelRect::empty);
    }
}

TEST_F(FloodFillToolTest, StopsAtAOnePixelDiagonal)
{
    Canvas canvas(10, 10, RGBA::white);
    for (qint64 i = 0; i < 10; ++i)
        canvas.setPixel(i, 9 - i, RGBA::black);
    fill.handle(ToolEvent::down(0, 0), canvas, undo, context);
    for (qint64 y = 0; y < 10; ++y)
        for (qint64 x = 0; x < 10; ++x) {
            const RGBA expected = x + y < 9 ? red : (x + y == 9 ? RGBA::black : RGBA::white);
            ASSERT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(FloodFillToolTest, ComparesTransparentColoursOnAllChannels)
{
    Canvas canvas(8, 4, RGBA::clear);
    canvas.fill({4, 0, 4, 4}, {255, 255, 255, 0});
    fill.handle(ToolEvent::down(1, 1), canvas, undo, context);
    EXPECT_EQ(canvas.pixel(3, 3), red);
    EXPECT_EQ(canvas.pixel(4, 0), (RGBA{255, 255, 255, 0}));
}

TEST_F(FloodFillToolTest, DoesNothingOutsideOrOnTheFillColour)
{
    Canvas canvas(10, 10, red);
    EXPECT_EQ(fill.handle(ToolEvent::down(5, 5), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(fill.handle(ToolEvent::down(-1, 5), canvas, undo, context), PixelRect::empty);
    EXPECT_EQ(fill.handle(ToolEvent::down(5, 10), canvas, undo, context), PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());
    // The secondary button fills with the secondary colour.
    EXPECT_EQ(fill.handle(ToolEvent::down(5, 5, true), canvas, undo, context), (PixelRect{0, 0, 10, 10}));
    EXPECT_EQ(canvas.pixel(0, 0), context.secondary);
}

TEST_F(FloodFillToolTest, FillsExactlyTheConnectedRegionOfAMaze)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const qint64 w = 61, h = 47;
        Canvas canvas(w, h, RGBA::white);
        for (qint64 y = 0; y < h; ++y)
            for (qint64 x = 0; x < w; ++x)
                if (random() % 100 < 38)
                    canvas.setPixel(x, y, RGBA::black);
        canvas.setPixel(30, 23, RGBA::white);

        // The reference: a plain breadth-first search over 4-neighbours.
        std::vector<bool> reached(size_t(w * h));
        std::queue<std::pair<qint64, qint64>> queue;
        queue.push({30, 23});
        reached[size_t(23 * w + 30)] = true;
        while (!queue.empty()) {
            const auto [x, y] = queue.front();
            queue.pop();
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const qint64 nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || reached[size_t(ny * w + nx)]
                    || canvas.pixel(nx, ny) != RGBA::white)
                    continue;
                reached[size_t(ny * w + nx)] = true;
                queue.push({nx, ny});
            }
        }

        const Canvas before = canvas.clone();
        PaintUndoStack u(1);
        fill.handle(ToolEvent::down(30, 23), canvas, u, context);
        for (qint64 y = 0; y < h; ++y)
            for (qint64 x = 0; x < w; ++x)
                ASSERT_EQ(canvas.pixel(x, y), reached[size_t(y * w + x)] ? red : before.pixel(x, y)) << x << "," << y;
        u.commit();
        ASSERT_TRUE(u.undo(canvas));
        EXPECT_TRUE(canvas.snapshotEquals(before));
    }
}

// The fill's blocks are committed without looking for patches to join: none can be. Random walls of several
// densities give blocks of every shape; the plain merge must find nothing to join in what the fill saved.
TEST_F(FloodFillToolTest, AFillSavesBlocksThatNoMergeCouldJoin)
{
    for (const unsigned density : {5u, 20u, 38u, 55u}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << density << "% walls, seed " << seed);
            std::mt19937 random(seed);
            const qint64 w = 97, h = 71;
            Canvas canvas(w, h, RGBA::white);
            for (qint64 y = 0; y < h; ++y)
                for (qint64 x = 0; x < w; ++x)
                    if (random() % 100 < density)
                        canvas.setPixel(x, y, RGBA::black);
            canvas.setPixel(48, 35, RGBA::white);
            const Canvas before = canvas.clone();
            PaintUndoStack u(1);
            fill.handle(ToolEvent::down(48, 35), canvas, u, context);
            u.commit();
            const std::vector<UndoPatch> saved = u.nextUndoPatches();
            EXPECT_EQ(PaintUndoStack::coalesced(saved).size(), saved.size());
            ASSERT_TRUE(u.undo(canvas));
            EXPECT_TRUE(canvas.snapshotEquals(before));
        }
    }
}

// A fill joining an action that earlier records opened still saves each pixel once: x 5–9 were saved (unchanged)
// before the fill reached them.
TEST_F(FloodFillToolTest, AFillInAnActionOthersOpenedSavesEachPixelOnce)
{
    Canvas canvas(20, 10, RGBA::white);
    const Canvas before = canvas.clone();
    undo.record(canvas, {0, 0, 10, 10}, QStringLiteral("Pincel"));
    canvas.fill({0, 0, 5, 10}, RGBA::black);
    fill.handle(ToolEvent::down(12, 4), canvas, undo, context);
    undo.commit();
    qint64 saved = 0;
    for (const UndoPatch& p : undo.nextUndoPatches())
        saved += p.rect.area();
    EXPECT_EQ(saved, 200);
    ASSERT_TRUE(undo.undo(canvas));
    EXPECT_TRUE(canvas.snapshotEquals(before));
}

TEST(EyedropperToolTest, PicksInsideAndKeepsItsColourOutside)
{
    Canvas canvas(10, 10, RGBA::white);
    canvas.setPixel(3, 4, {1, 2, 3, 4});
    PaintUndoStack undo(5);
    EyedropperTool eyedropper;
    EXPECT_FALSE(eyedropper.picked.has_value());
    EXPECT_EQ(eyedropper.handle(ToolEvent::down(3, 4), canvas, undo, ToolContext()), PixelRect::empty);
    EXPECT_EQ(eyedropper.picked, (RGBA{1, 2, 3, 4}));
    eyedropper.handle(ToolEvent::down(-1, 4), canvas, undo, ToolContext());
    eyedropper.handle(ToolEvent::drag(5, 5), canvas, undo, ToolContext());
    eyedropper.handle(ToolEvent::up(5, 5), canvas, undo, ToolContext());
    EXPECT_EQ(eyedropper.picked, (RGBA{1, 2, 3, 4}));
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_EQ(eyedropper.name(), QStringLiteral("Eyedropper"));
    EXPECT_FALSE(eyedropper.lastEventRegion().has_value());
}

}  // namespace
