#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "PaintCore/BrushStamp.h"

using namespace qv::paint;

namespace {

struct StampCase {
    const char* name;
    qint64 size;
    BrushTip tip;
    std::vector<PixelRect> expected;
};

TEST(BrushStampTest, GivesEachTipItsFootprint)
{
    const std::array cases{
        StampCase{"round 4", 4, BrushTip::round, {{10, 9, 2, 1}, {9, 10, 4, 1}, {9, 11, 4, 1}, {10, 12, 2, 1}}},
        StampCase{
            "round 5", 5, BrushTip::round, {{9, 8, 3, 1}, {8, 9, 5, 1}, {8, 10, 5, 1}, {8, 11, 5, 1}, {9, 12, 3, 1}}},
        StampCase{"diamond 5",
                  5,
                  BrushTip::diamond,
                  {{10, 8, 1, 1}, {9, 9, 3, 1}, {8, 10, 5, 1}, {9, 11, 3, 1}, {10, 12, 1, 1}}},
        StampCase{"triangle 4", 4, BrushTip::triangle, {{10, 10, 2, 1}, {10, 11, 2, 1}, {9, 12, 4, 1}}},
        StampCase{"triangle 2", 2, BrushTip::triangle, {{10, 11, 2, 1}}},
        StampCase{"slash 3", 3, BrushTip::slash, {{11, 9, 1, 1}, {10, 10, 1, 1}, {9, 11, 1, 1}}},
        StampCase{"backslash 3", 3, BrushTip::backslash, {{9, 9, 1, 1}, {10, 10, 1, 1}, {11, 11, 1, 1}}},
        StampCase{"square 2", 2, BrushTip::square, {{10, 10, 2, 1}, {10, 11, 2, 1}}},
        StampCase{"horizontal line 4", 4, BrushTip::horizontalLine, {{9, 10, 4, 1}}},
        StampCase{"vertical line 3", 3, BrushTip::verticalLine, {{10, 9, 1, 1}, {10, 10, 1, 1}, {10, 11, 1, 1}}},
        StampCase{"size 1", 1, BrushTip::hexagon, {{10, 10, 1, 1}}},
        StampCase{"size 0", 0, BrushTip::square, {{10, 10, 1, 1}}},
        StampCase{"negative size", -4, BrushTip::round, {{10, 10, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrushStamp::rows(10, 10, c.size, c.tip), c.expected);
    }
}

TEST(BrushStampTest, HexagonHasFlatTopAndBottom)
{
    const auto rows = BrushStamp::rows(0, 0, 8, BrushTip::hexagon);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows.front().width, rows.back().width);
    EXPECT_LT(rows.front().width, rows[3].width);
    EXPECT_EQ(rows[3].width, 8);
}

}  // namespace
