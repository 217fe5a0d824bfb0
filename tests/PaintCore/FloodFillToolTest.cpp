#include <gtest/gtest.h>

#include <optional>
#include <queue>
#include <random>
#include <string>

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

/// A canvas of random black walls on white, 38 % of its pixels.
Canvas randomWalls(qint64 w, qint64 h, unsigned seed)
{
    std::mt19937 random(seed);
    Canvas canvas(w, h, RGBA::white);
    for (qint64 y = 0; y < h; ++y)
        for (qint64 x = 0; x < w; ++x)
            if (random() % 100 < 38)
                canvas.setPixel(x, y, RGBA::black);
    return canvas;
}

// Undo gives back exactly the pixels from before the fill and redo exactly those after it, again and again, on
// fixtures where a wrong colour, a block too many or too few, or a lost pixel at an edge would show: a random maze,
// a band of one colour in a gradient whose neighbours differ from it by one step, transparent pixels that differ
// only in their hidden colour, a region along every edge of the image, and fills that share their action with
// other records, before and after them.
TEST_F(FloodFillToolTest, UndoAndRedoOfAFillGiveBackExactlyTheirPixels)
{
    struct Case {
        const char* name;
        Canvas canvas;
        PixelPoint seed;
        RGBA color;
        /// Runs in the fill's action, before and after it (the rectangle is recorded, then filled with black).
        PixelRect recordedBefore = PixelRect::empty;
        PixelRect recordedAfter = PixelRect::empty;
        /// A second fill in the same action.
        std::optional<PixelPoint> secondSeed = std::nullopt;
    };
    std::vector<Case> cases;
    for (const unsigned seed : {1u, 2u, 3u}) {
        Canvas walls = randomWalls(61, 47, seed);
        walls.setPixel(30, 23, RGBA::white);
        cases.push_back({"random maze", std::move(walls), {30, 23}, red});
    }
    {
        Canvas gradient(64, 40, RGBA::clear);
        for (qint64 x = 0; x < 64; ++x)
            gradient.fill({x, 0, 1, 40}, {std::uint8_t(100 + x), 50, std::uint8_t(200 - x), 255});
        // A band of column 20's colour, which takes column 21's around it: every neighbour is one step off.
        gradient.fill({20, 5, 1, 30}, {121, 50, 179, 255});
        gradient.fill({10, 12, 30, 3}, {120, 50, 180, 255});
        cases.push_back({"gradient band", std::move(gradient), {20, 13}, red});
    }
    {
        Canvas gradient(40, 40, RGBA::white);
        for (qint64 y = 0; y < 40; ++y)
            for (qint64 x = 0; x < 40; ++x)
                gradient.setPixel(x, y, {std::uint8_t(x * 6), std::uint8_t(y * 6), std::uint8_t((x + y) % 2), 255});
        cases.push_back({"gradient, single pixels", std::move(gradient), {17, 9}, red});
    }
    {
        Canvas clear(30, 20, RGBA::clear);
        clear.fill({10, 0, 10, 20}, {255, 255, 255, 0});
        clear.fill({12, 5, 4, 4}, {0, 0, 0, 1});
        cases.push_back({"transparent, filled opaque", clear.clone(), {0, 0}, red});
        cases.push_back({"transparent, filled translucent", std::move(clear), {11, 3}, RGBA{9, 8, 7, 128}});
    }
    {
        Canvas edges(33, 21, RGBA::white);
        edges.fill({1, 1, 31, 19}, RGBA::black);
        edges.fill({5, 5, 3, 3}, RGBA::white);
        cases.push_back({"every edge", edges.clone(), {32, 20}, red});
        cases.push_back({"one-pixel canvas", Canvas(1, 1, RGBA::white), {0, 0}, red});
        cases.push_back({"one-row canvas", Canvas(57, 1, RGBA::white), {56, 0}, red});
        cases.push_back({"records before the fill", edges.clone(), {0, 0}, red, {0, 0, 12, 9}});
        cases.push_back({"records after the fill", edges.clone(), {0, 0}, red, PixelRect::empty, {0, 0, 12, 9}});
        cases.push_back({"two fills of one colour",
                         edges.clone(),
                         {0, 0},
                         red,
                         PixelRect::empty,
                         PixelRect::empty,
                         PixelPoint{6, 6}});
        Canvas twoColours = edges.clone();
        twoColours.fill({5, 5, 3, 3}, RGBA{0, 200, 0, 255});
        cases.push_back({"two fills of two colours",
                         std::move(twoColours),
                         {0, 0},
                         red,
                         PixelRect::empty,
                         PixelRect::empty,
                         PixelPoint{6, 6}});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas& canvas = c.canvas;
        const Canvas before = canvas.clone();
        PaintUndoStack u(5);
        context.primary = c.color;
        if (!c.recordedBefore.isEmpty()) {
            u.record(canvas, c.recordedBefore, QStringLiteral("Pencil"));
            canvas.fill(c.recordedBefore, RGBA::black);
        }
        fill.handle(ToolEvent::down(c.seed.x, c.seed.y), canvas, u, context);
        if (c.secondSeed)
            fill.handle(ToolEvent::down(c.secondSeed->x, c.secondSeed->y), canvas, u, context);
        if (!c.recordedAfter.isEmpty()) {
            u.record(canvas, c.recordedAfter, QStringLiteral("Pencil"));
            canvas.fill(c.recordedAfter, RGBA::black);
        }
        u.commit();
        const Canvas after = canvas.clone();
        ASSERT_FALSE(after.snapshotEquals(before));
        for (int round = 0; round < 2; ++round) {
            const std::optional<PixelRect> undone = u.undoRegion(canvas);
            ASSERT_TRUE(undone.has_value());
            ASSERT_TRUE(canvas.snapshotEquals(before)) << "undo, round " << round;
            const std::optional<PixelRect> redone = u.redoRegion(canvas);
            ASSERT_TRUE(redone.has_value());
            ASSERT_TRUE(canvas.snapshotEquals(after)) << "redo, round " << round;
            // What changed lies inside the rectangles they report.
            for (qint64 y = 0; y < canvas.height(); ++y)
                for (qint64 x = 0; x < canvas.width(); ++x)
                    if (before.pixel(x, y) != after.pixel(x, y)) {
                        ASSERT_TRUE(undone->contains(x, y)) << x << "," << y;
                        ASSERT_TRUE(redone->contains(x, y)) << x << "," << y;
                    }
        }
    }
}

// Redo writes back what the canvas held when the fill was undone, even where that is no longer the fill's colour.
TEST_F(FloodFillToolTest, RedoGivesBackThePixelsTheUndoFound)
{
    Canvas canvas(20, 10, RGBA::white);
    canvas.fill({10, 0, 1, 10}, RGBA::black);
    const Canvas before = canvas.clone();
    fill.handle(ToolEvent::down(0, 0), canvas, undo, context);
    undo.commit();
    canvas.setPixel(3, 4, RGBA{1, 2, 3, 4});  // a change no record saw
    const Canvas after = canvas.clone();
    ASSERT_TRUE(undo.undo(canvas));
    EXPECT_TRUE(canvas.snapshotEquals(before));
    ASSERT_TRUE(undo.redo(canvas));
    EXPECT_TRUE(canvas.snapshotEquals(after));
}

// A maze's fill changes hundreds of thousands of pixels in thousands of blocks, all of one colour before: its undo
// step keeps the blocks, not the pixels.
TEST_F(FloodFillToolTest, AFillsUndoStepKeepsItsBlocksNotItsPixels)
{
    Canvas canvas(1000, 1000, RGBA::white);
    for (qint64 y = 3; y < 1000; y += 4)
        for (qint64 x = (y / 4) % 3; x < 1000; x += 5)
            canvas.fill({x, y, 3, 1}, RGBA::black);
    fill.handle(ToolEvent::down(0, 0), canvas, undo, context);
    undo.commit();
    EXPECT_GT(undo.nextUndoPatches().size(), 1000u);
    EXPECT_LT(undo.estimatedBytes(), 16 * (undo.nextUndoPatches().size() + 100));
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
