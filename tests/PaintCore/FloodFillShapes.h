#pragma once

// Shapes on which a fill's connectivity goes wrong where it can, and what a plain search reaches on them, for the
// fill's exactness tables.

#include <queue>
#include <random>
#include <string>
#include <vector>

#include "PaintCore/Canvas.h"
#include "PaintCore/PixelPoint.h"

namespace qv::test {

using paint::Canvas;
using paint::PixelPoint;
using paint::RGBA;

/// The pixels a fill from `seed` must change: a plain breadth-first search over 4-neighbours of the seed's colour.
inline std::vector<bool> reachedFrom(const Canvas& canvas, PixelPoint seed)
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
inline std::vector<ShapeCase> everyShape()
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
        // Courses of three-pixel runs, each row's offset by two from the row above: every run joins two above it,
        // which earlier runs of its row have often joined already. The halves beside a wall meet only in the last
        // row, and a box inside holds courses of its own.
        Canvas bricks(67, 40, RGBA::white);
        for (qint64 y = 0; y < 40; ++y)
            for (qint64 x = 0; x < 67; ++x)
                if ((x + 2 * y) % 4 == 3)
                    bricks.setPixel(x, y, RGBA::black);
        bricks.fill({33, 0, 1, 39}, RGBA::black);
        bricks.fill({40, 5, 21, 1}, RGBA::black);
        bricks.fill({40, 15, 21, 1}, RGBA::black);
        bricks.fill({40, 5, 1, 11}, RGBA::black);
        bricks.fill({60, 5, 1, 11}, RGBA::black);
        cases.push_back({"brick courses, from the top left", bricks.clone(), {0, 0}});
        cases.push_back({"brick courses, from the right", bricks.clone(), {66, 20}});
        cases.push_back({"brick courses, inside the box", std::move(bricks), {50, 10}});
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

}  // namespace qv::test
