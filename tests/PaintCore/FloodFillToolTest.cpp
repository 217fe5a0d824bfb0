#include <gtest/gtest.h>

#include <QScopeGuard>

#include <optional>
#include <queue>
#include <random>
#include <string>

#include "PaintCore/Canvas.h"
#include "PaintCore/EyedropperTool.h"
#include "PaintCore/FloodFillKernels.h"
#include "PaintCore/FloodFillSweep.h"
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

    void sweepFillsWhatTheWalkWould(FloodFillKernels::Instructions instructions, RGBA color, qint64 walkBlocks);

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

/// The pixels a fill from `seed` must change: a plain breadth-first search over 4-neighbours of the seed's colour.
std::vector<bool> reachedFrom(const Canvas& canvas, PixelPoint seed)
{
    const qint64 w = canvas.width(), h = canvas.height();
    const RGBA target = canvas.pixel(seed.x, seed.y);
    std::vector<bool> reached(size_t(w * h));
    std::queue<PixelPoint> queue;
    queue.push(seed);
    reached[size_t(seed.y * w + seed.x)] = true;
    while (!queue.empty()) {
        const PixelPoint p = queue.front();
        queue.pop();
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const qint64 nx = p.x + dx, ny = p.y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || reached[size_t(ny * w + nx)]
                || canvas.pixel(nx, ny) != target)
                continue;
            reached[size_t(ny * w + nx)] = true;
            queue.push({nx, ny});
        }
    }
    return reached;
}

struct ShapeCase {
    std::string name;
    Canvas canvas;
    PixelPoint seed;
};

// Shapes where a wrong connectivity shows: regions
// that meet only through a row far below or above, one-pixel corridors winding both ways, pixels touching only at
// corners, regions along the edges, and speckle too fine for the fill's row scan to keep track of.
std::vector<ShapeCase> everyShape()
{
    std::vector<ShapeCase> cases;
    for (const unsigned density : {10u, 38u, 52u})
        for (const PixelPoint seed : {PixelPoint{48, 35}, PixelPoint{0, 0}, PixelPoint{96, 70}, PixelPoint{0, 70}}) {
            Canvas walls(97, 71, RGBA::white);
            std::mt19937 random(density);
            for (qint64 y = 0; y < 71; ++y)
                for (qint64 x = 0; x < 97; ++x)
                    if (random() % 100 < density)
                        walls.setPixel(x, y, RGBA::black);
            walls.setPixel(seed.x, seed.y, RGBA::white);
            cases.push_back({"random walls " + std::to_string(density) + "% from " + std::to_string(seed.x) + ","
                                 + std::to_string(seed.y),
                             std::move(walls), seed});
        }
    {
        // A square spiral of one-pixel walls, its corridor one pixel wide, entered from its centre.
        Canvas spiral(41, 41, RGBA::white);
        for (qint64 i = 0; i < 20; i += 2) {
            spiral.fill({i, i, 41 - 2 * i, 1}, RGBA::black);
            spiral.fill({41 - 1 - i, i, 1, 41 - 2 * i}, RGBA::black);
            spiral.fill({i, 41 - 1 - i, 41 - 2 * i, 1}, RGBA::black);
            spiral.fill({i, i + 2, 1, 41 - 2 * i - 2}, RGBA::black);
            if (i + 2 < 20)
                spiral.fill({i, i + 2, 3, 1}, RGBA::black);
        }
        cases.push_back({"spiral", spiral.clone(), {20, 20}});
        cases.push_back({"spiral, from outside", std::move(spiral), {1, 0}});
    }
    {
        // A serpentine corridor one pixel wide: rows joined at alternate ends, so each joins the next below.
        Canvas snake(30, 31, RGBA::black);
        for (qint64 y = 0; y < 31; y += 2) {
            snake.fill({0, y, 30, 1}, RGBA::white);
            if (y + 2 < 31)
                snake.setPixel((y / 2) % 2 ? 0 : 29, y + 1, RGBA::white);
        }
        cases.push_back({"serpentine, from the top", snake.clone(), {0, 0}});
        cases.push_back({"serpentine, from the bottom", std::move(snake), {5, 30}});
    }
    {
        // Prongs that meet only at the bottom row and at the top row, each a separate region until then.
        Canvas comb(40, 20, RGBA::white);
        for (qint64 x = 1; x < 40; x += 2)
            comb.fill({x, x % 4 == 1 ? 0 : 1, 1, 19}, RGBA::black);
        cases.push_back({"comb, from the right prong", comb.clone(), {39, 10}});
        cases.push_back({"comb, from the top", std::move(comb), {0, 0}});
    }
    {
        Canvas ring(25, 17, RGBA::black);
        ring.fill({0, 0, 25, 1}, RGBA::white);
        ring.fill({0, 16, 25, 1}, RGBA::white);
        ring.fill({0, 0, 1, 17}, RGBA::white);
        ring.fill({24, 0, 1, 17}, RGBA::white);
        ring.fill({8, 6, 3, 3}, RGBA::white);
        cases.push_back({"ring along the edges", std::move(ring), {24, 9}});
    }
    for (const qint64 side : {20, 130}) {
        // Pixels of the colour touch only at their corners: each is a region of its own.
        Canvas checks(side, side, RGBA::white);
        for (qint64 y = 0; y < side; ++y)
            for (qint64 x = (y % 2); x < side; x += 2)
                checks.setPixel(x, y, RGBA::black);
        checks.fill({side / 2, 0, 1, side}, RGBA::white);
        cases.push_back({"checkerboard " + std::to_string(side), std::move(checks), {side / 2, 0}});
    }
    {
        // Three-pixel corridors between one-pixel walls, a spanning tree of cells: the walk's worst case.
        const qint64 cells = 40;
        Canvas maze(cells * 4, cells * 4, RGBA::black);
        std::vector<bool> visited(size_t(cells * cells));
        std::vector<PixelPoint> stack{{0, 0}};
        visited[0] = true;
        std::mt19937 random(7);
        maze.fill({0, 0, 3, 3}, RGBA::white);
        while (!stack.empty()) {
            const PixelPoint c = stack.back();
            std::vector<PixelPoint> options;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const qint64 nx = c.x + dx, ny = c.y + dy;
                if (nx >= 0 && ny >= 0 && nx < cells && ny < cells && !visited[size_t(ny * cells + nx)])
                    options.push_back({nx, ny});
            }
            if (options.empty()) {
                stack.pop_back();
                continue;
            }
            const PixelPoint n = options[random() % options.size()];
            visited[size_t(n.y * cells + n.x)] = true;
            maze.fill({n.x * 4, n.y * 4, 3, 3}, RGBA::white);
            maze.fill({std::min(c.x, n.x) * 4 + (n.x != c.x ? 3 : 0), std::min(c.y, n.y) * 4 + (n.y != c.y ? 3 : 0),
                       n.x != c.x ? 1 : 3, n.y != c.y ? 1 : 3},
                      RGBA::white);
            stack.push_back(n);
        }
        // A second region walled off inside it, of the same colour.
        maze.fill({60, 60, 40, 40}, RGBA::black);
        maze.fill({61, 61, 38, 38}, RGBA::white);
        cases.push_back({"maze of corridors", maze.clone(), {0, 0}});
        cases.push_back({"maze, from the walled-off square", std::move(maze), {80, 80}});
    }
    {
        // Runs that cross and end on every 64-pixel boundary of a row, rows of equal runs in tall stacks, and a
        // region that joins them only through its last column.
        Canvas bands(193, 50, RGBA::white);
        for (qint64 y = 0; y < 50; y += 7)
            for (qint64 x = (y / 7) % 3; x < 192; x += 63 + (y / 7) % 3)
                bands.fill({x, y, 1, 6}, RGBA::black);
        bands.fill({0, 48, 192, 1}, RGBA::black);
        bands.fill({63, 20, 2, 30}, RGBA::black);
        bands.fill({127, 0, 2, 45}, RGBA::black);
        cases.push_back({"bands across word boundaries", bands.clone(), {64, 49}});
        cases.push_back({"bands, from the left", bands.clone(), {0, 0}});
        cases.push_back({"bands, from the last column", std::move(bands), {192, 10}});
    }
    for (const qint64 side : {64, 128}) {
        Canvas rings(side, side, RGBA::white);
        for (qint64 i = 2; i < side / 2; i += 4) {
            rings.fill({i, i, side - 2 * i, 1}, RGBA::black);
            rings.fill({i, side - 1 - i, side - 2 * i, 1}, RGBA::black);
            rings.fill({i, i, 1, side - 2 * i}, RGBA::black);
            rings.fill({side - 1 - i, i, 1, side - 2 * i}, RGBA::black);
        }
        cases.push_back({"nested rings " + std::to_string(side), rings.clone(), {0, side - 1}});
        cases.push_back({"nested rings " + std::to_string(side) + ", inside", std::move(rings), {side / 2, side / 2}});
    }
    cases.push_back({"one pixel", Canvas(1, 1, RGBA::white), {0, 0}});
    {
        // A row and a column one pixel across, broken once: what lies past the break stays.
        Canvas row(130, 1, RGBA::white);
        row.setPixel(64, 0, RGBA::black);
        cases.push_back({"one row, broken at a word's start", row.clone(), {129, 0}});
        cases.push_back({"one row, from its first pixel", std::move(row), {0, 0}});
        Canvas column(1, 90, RGBA::white);
        column.setPixel(0, 45, RGBA::black);
        cases.push_back({"one column", std::move(column), {0, 89}});
    }
    for (const qint64 side : {63, 64, 65, 129}) {
        // Colours one step from the target in a single channel or in alpha alone are walls; the region runs along
        // all four edges and reaches the last column through its last pixel only.
        const RGBA target{10, 20, 30, 200};
        const RGBA nearby[] = {{11, 20, 30, 200}, {10, 19, 30, 200}, {10, 20, 31, 200}, {10, 20, 30, 201}};
        Canvas edges(side, 9, target);
        for (qint64 y = 1; y < 8; ++y)
            for (qint64 x = 1; x < side - 1; ++x)
                edges.setPixel(x, y, nearby[size_t((x + y) % 4)]);
        edges.fill({side - 1, 0, 1, 8}, nearby[3]);
        edges.fill({side / 2, 3, 2, 2}, target);
        cases.push_back({"edges of width " + std::to_string(side) + " among near colours", edges.clone(), {0, 4}});
        cases.push_back({"near colours of width " + std::to_string(side) + ", inside", edges.clone(), {side / 2, 3}});
        cases.push_back(
            {"near colours of width " + std::to_string(side) + ", a near colour", std::move(edges), {side - 1, 2}});
    }
    for (const qint64 side : {1, 2, 15, 16, 17, 31, 33, 48, 63, 65, 79, 80, 81}) {
        // Widths on either side of a group of sixteen pixels and of a mask word: the halves meet only through the
        // row's last pixel, below them lies a strip of the colour the region never reaches, and a translucent
        // colour stands beside a transparent one of the same channels.
        const RGBA target{10, 20, 30, 0};
        Canvas groups(side, 9, target);
        groups.fill({0, 3, std::max<qint64>(side - 1, 1), 1}, RGBA::black);
        groups.fill({0, 6, side, 1}, RGBA{10, 20, 30, 1});
        groups.setPixel(side / 2, 1, RGBA::clear);
        cases.push_back({"row's end at width " + std::to_string(side), groups.clone(), {0, 0}});
        cases.push_back({"strip below at width " + std::to_string(side), std::move(groups), {side - 1, 8}});
    }
    return cases;
}

// The fill changes exactly the pixels a plain search reaches on every shape.
TEST_F(FloodFillToolTest, FillsWhatAPlainSearchReachesOnEveryShape)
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
TEST_F(FloodFillToolTest, TheSweepFillsWhatTheWalkWould)
{
    const auto restore = qScopeGuard([] { FloodFillKernels::use(FloodFillKernels::Instructions::widest); });
    for (const auto instructions : {FloodFillKernels::Instructions::widest, FloodFillKernels::Instructions::baseline})
        for (const RGBA color : {red, RGBA{200, 0, 0, 128}, RGBA{0, 0, 0, 0}})
            for (const qint64 walkBlocks : {qint64(0), qint64(1), qint64(5), qint64(40), qint64(1) << 40})
                sweepFillsWhatTheWalkWould(instructions, color, walkBlocks);
}

void FloodFillToolTest::sweepFillsWhatTheWalkWould(FloodFillKernels::Instructions instructions, RGBA color,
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
TEST_F(FloodFillToolTest, TheSweepInAnActionOthersOpenedUndoesExactly)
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
TEST_F(FloodFillToolTest, ALargeSweepUndoesAndRedoesExactly)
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
TEST_F(FloodFillToolTest, TheSweepWithoutASeedOfTheColourChangesNothing)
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
