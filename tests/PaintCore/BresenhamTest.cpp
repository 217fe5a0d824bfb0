#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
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

} // namespace
