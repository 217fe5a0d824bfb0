#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "PaintCore/Bresenham.h"

using namespace qv::paint;

namespace {

struct LineCase {
    const char* name;
    PixelPoint from;
    PixelPoint to;
    std::vector<PixelPoint> expected;
};

TEST(BresenhamTest, StepsInItsOwnOrder)
{
    const std::array cases{
        LineCase{"shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // The reverse is not the same pixels reversed.
        LineCase{"shallow reversed", {4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        LineCase{"gentle", {0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        LineCase{"single point", {7, -3}, {7, -3}, {{7, -3}}},
        LineCase{"horizontal", {0, 0}, {5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        LineCase{"diagonal up-left", {2, 2}, {0, 0}, {{2, 2}, {1, 1}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bresenham::line(c.from, c.to), c.expected);
    }
}

TEST(BresenhamTest, EveryLineIsConnectedAndExactlyLongEnough)
{
    for (qint64 x0 = -3; x0 <= 3; ++x0)
        for (qint64 y0 = -3; y0 <= 3; ++y0)
            for (qint64 x1 = -9; x1 <= 9; x1 += 2)
                for (qint64 y1 = -8; y1 <= 8; y1 += 3) {
                    const auto line = Bresenham::line({x0, y0}, {x1, y1});
                    const size_t length = size_t(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
                    ASSERT_EQ(line.size(), length);
                    ASSERT_EQ(line.front(), (PixelPoint{x0, y0}));
                    ASSERT_EQ(line.back(), (PixelPoint{x1, y1}));
                    for (size_t i = 1; i < line.size(); ++i) {
                        ASSERT_LE(std::abs(line[i].x - line[i - 1].x), 1);
                        ASSERT_LE(std::abs(line[i].y - line[i - 1].y), 1);
                    }
                }
}

// The clipped line is exactly the part of the whole line inside the window, ties of the error term included:
// every small line against windows that cut it anywhere, and windows that miss it.
TEST(BresenhamTest, ClippedLineIsTheWholeLineInsideTheWindow)
{
    std::mt19937 random(1213);
    const auto coordinate = [&random](int spread) {
        return qint64(int(random() % std::uint32_t(2 * spread + 1)) - spread);
    };
    for (int n = 0; n < 20000; ++n) {
        const PixelPoint from{coordinate(30), coordinate(30)};
        const PixelPoint to{coordinate(30), coordinate(30)};
        const PixelRect window{coordinate(35), coordinate(35), coordinate(20) + 1, coordinate(20) + 1};
        std::vector<PixelPoint> expected;
        for (const PixelPoint& p : Bresenham::line(from, to))
            if (window.contains(p.x, p.y))
                expected.push_back(p);
        ASSERT_EQ(Bresenham::line(from, to, window), expected)
            << from.x << "," << from.y << " -> " << to.x << "," << to.y << " in " << window.x << "," << window.y << " "
            << window.width << "x" << window.height;
    }
}

// Far ends cost only the window: the points are those of the same line's near part, found without walking.
TEST(BresenhamTest, ClippedLineWithFarEnds)
{
    constexpr qint64 far = qint64(1) << 40;
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    const PixelRect window{-3, -3, 7, 7};
    struct Case {
        const char* name;
        PixelPoint from, to;
        PixelPoint nearFrom, nearTo;  // the same pixels within the window
    };
    const std::array cases{
        Case{"diagonal", {-far, -far}, {far, far}, {-9, -9}, {9, 9}},
        Case{"half slope", {-far, -far / 2}, {far, far / 2}, {-10, -5}, {10, 5}},
        Case{"steep, reversed", {far / 4, far}, {-far / 4, -far}, {4, 16}, {-4, -16}},
        Case{"horizontal", {far, 2}, {-far, 2}, {9, 2}, {-9, 2}},
        Case{"beyond 2^62",
             {-(qint64(1) << 62), -(qint64(1) << 62)},
             {qint64(1) << 62, qint64(1) << 62},
             {-9, -9},
             {9, 9}},
        Case{"the 64-bit ends", {bottom, bottom}, {top, top}, {-9, -9}, {9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bresenham::line(c.from, c.to, window), Bresenham::line(c.nearFrom, c.nearTo, window));
        EXPECT_EQ(Bresenham::line(c.from, c.to, window).size(), 7u);
    }
    EXPECT_TRUE(Bresenham::line({-far, 100}, {far, 100}, window).empty());
    EXPECT_TRUE(Bresenham::line({-far, -far}, {far, far}, PixelRect::empty).empty());
    EXPECT_EQ(Bresenham::line({far, far}, {far, far}, {far, far, 1, 1}), (std::vector<PixelPoint>{{far, far}}));
}

}  // namespace
