#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "Snap/Grid.h"
#include "SnapPrinters.h"

using namespace qv;
using namespace qv::snap;

TEST(GridTest, ZoneOfTwoCellsInEitherOrder)
{
    struct Case {
        const char* name;
        Grid grid;
        Cell from;
        Cell to;
        Zone expected;
    };
    const Case cases[] = {
        {"right of a 10 x 1 grid", {10, 1}, {9, 0}, {7, 0}, {7.0 / 10.0, 0, 3.0 / 10.0, 1}},
        {"same, other order", {10, 1}, {7, 0}, {9, 0}, {7.0 / 10.0, 0, 3.0 / 10.0, 1}},
        {"one cell of thirds", {3, 1}, {1, 0}, {1, 0}, {1.0 / 3.0, 0, 1.0 / 3.0, 1}},
        {"diagonal drag", {2, 2}, {1, 0}, {0, 1}, {0, 0, 1, 1}},
        {"cells outside the grid", {2, 2}, {3, -1}, {3, -1}, {1.5, -0.5, 0.5, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.grid.zone(c.from, c.to), c.expected);
    }
}

// A grid read from a hand-edited record may hold anything: the zone is a number, never undefined behaviour.
TEST(GridTest, DegenerateGridsAndExtremeCellsGiveNumbers)
{
    const Zone none = Grid{0, 0}.zone({0, 0}, {1, 1});
    EXPECT_TRUE(std::isnan(none.x));
    EXPECT_TRUE(std::isinf(none.width));

    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    const Zone widest = Grid{1, 1}.zone({lowest, lowest}, {highest, highest});
    EXPECT_EQ(widest.width, 0x1p64);
    EXPECT_EQ(widest.x, -0x1p63);
}

TEST(GridTest, StoredFormReadsIntegersOnly)
{
    EXPECT_EQ(json::encodeBytes(Grid{2, 1}), QByteArray(R"({"columns":2,"rows":1})"));
    EXPECT_EQ(json::decodeBytes<Grid>(R"({"rows":8,"columns":12})"), (Grid{12, 8}));
    EXPECT_EQ(json::decodeBytes<Grid>(R"({"columns":2.0,"rows":1})"), (Grid{2, 1}));
    const char* failing[] = {
        R"({"columns":2.5,"rows":1})",   R"({"columns":2})",
        R"({"columns":1e300,"rows":1})", R"({"columns":9223372036854775808,"rows":1})",
        R"({"columns":"2","rows":1})",
    };
    for (const char* text : failing) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::decodeBytes<Grid>(QByteArray(text)));
    }
}
