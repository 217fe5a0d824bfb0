#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Snap/GroupResizer.h"
#include "SnapPrinters.h"

using namespace qv::snap;

namespace {

const std::vector<Zone> halves{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}};
// Listed top-left, top-right, bottom-left, bottom-right.
const std::vector<Zone> quarters{{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}};
const std::vector<Zone> stacked{{0, 0, 1, 0.5}, {0, 0.5, 1, 0.5}};
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(GroupResizerTest, DividersOfZoneLists)
{
    struct Case {
        const char* name;
        std::vector<Zone> zones;
        std::vector<Divider> expected;
    };
    const Case cases[] = {
        {"halves", halves, {{Axis::vertical, 0.5, {0}, {1}}}},
        {"quarters, vertical first",
         quarters,
         {{Axis::vertical, 0.5, {0, 2}, {1, 3}}, {Axis::horizontal, 0.5, {0, 1}, {2, 3}}}},
        {"stacked halves", stacked, {{Axis::horizontal, 0.5, {0}, {1}}}},
        {"thirds in ascending position whatever the list order",
         {{2.0 / 3, 0, 1.0 / 3, 1}, {0, 0, 1.0 / 3, 1}, {1.0 / 3, 0, 1.0 / 3, 1}},
         {{Axis::vertical, 0.333333333, {1}, {2}}, {Axis::vertical, 0.666666667, {2}, {0}}}},
        {"edges in the same millionth are one edge",
         {{0, 0, 0.3333333, 1}, {0.33333334, 0, 0.66666666, 1}},
         {{Axis::vertical, 0.3333333, {0}, {1}}}},
        {"edges a ten-thousandth apart are not", {{0, 0, 0.3333, 1}, {0.3334, 0, 0.6666, 1}}, {}},
        {"a later zone's rounding of the same edge wins",
         {{0, 0, 0.3333333, 0.5}, {0.33333334, 0, 0.66666666, 1}, {0, 0.5, 0.33333334, 0.5}},
         {{Axis::vertical, 0.33333334, {0, 2}, {1}}, {Axis::horizontal, 0.5, {0}, {2}}}},
        {"single zone", {{0, 0, 1, 1}}, {}},
        {"empty", {}, {}},
        {"gap between zones", {{0, 0, 0.4, 1}, {0.6, 0, 0.4, 1}}, {}},
        {"infinite edge takes part in no divider", {{0, 0, 0.5, 1}, {0.5, 0, infinity, 1}}, {}},
        {"NaN edge takes part in no divider",
         {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}, {notANumber, 0, 0.5, 1}},
         {{Axis::vertical, 0.5, {0}, {1}}}},
        {"edge too large for the key", {{0, 0, 1e300, 1}, {1e300, 0, 1, 1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = GroupResizer::dividers(c.zones);
        ASSERT_EQ(result.size(), c.expected.size());
        for (size_t i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i].axis, c.expected[i].axis) << i;
            EXPECT_DOUBLE_EQ(result[i].position, c.expected[i].position) << i;
            EXPECT_EQ(result[i].leading, c.expected[i].leading) << i;
            EXPECT_EQ(result[i].trailing, c.expected[i].trailing) << i;
        }
    }
}

TEST(GroupResizerTest, MovesWithinTheMinimum)
{
    const Divider halvesDivider{Axis::vertical, 0.5, {0}, {1}};
    const Divider stackedDivider{Axis::horizontal, 0.5, {0}, {1}};
    // Leading zone starts at 0.5, trailing zone ends at 0.6: no room for a minimum of 0.1.
    const std::vector<Zone> narrow{{0.5, 0, 0.05, 1}, {0.55, 0, 0.05, 1}};
    struct Case {
        const char* name;
        Divider divider;
        double position;
        std::vector<Zone> zones;
        double minimum;
        std::vector<Zone> expected;
    };
    const Case cases[] = {
        {"raised to the minimum", halvesDivider, 0.05, halves, 0.1, {{0, 0, 0.1, 1}, {0.1, 0, 0.9, 1}}},
        {"lowered to the maximum", halvesDivider, 0.97, halves, 0.1, {{0, 0, 0.9, 1}, {0.9, 0, 0.1, 1}}},
        {"inside the limits", halvesDivider, 0.6, halves, 0.1, {{0, 0, 0.6, 1}, {0.6, 0, 0.4, 1}}},
        {"horizontal", stackedDivider, 0.25, stacked, 0.1, {{0, 0, 1, 0.25}, {0, 0.25, 1, 0.75}}},
        {"rounded to 9 places",
         halvesDivider,
         0.1234567891234,
         halves,
         0.1,
         {{0, 0, 0.123456789, 1}, {0.123456789, 0, 0.876543211, 1}}},
        {"quarters move both columns",
         {Axis::vertical, 0.5, {0, 2}, {1, 3}},
         0.3,
         quarters,
         0.1,
         {{0, 0, 0.3, 0.5}, {0.3, 0, 0.7, 0.5}, {0, 0.5, 0.3, 0.5}, {0.3, 0.5, 0.7, 0.5}}},
        {"no room", {Axis::vertical, 0.55, {0}, {1}}, 0.52, narrow, 0.1, narrow},
        {"index equal to the zone count", {Axis::vertical, 0.5, {0}, {2}}, 0.6, halves, 0.1, halves},
        {"negative index", {Axis::vertical, 0.5, {-1}, {1}}, 0.6, halves, 0.1, halves},
        {"no trailing zone", {Axis::vertical, 0.5, {0}, {}}, 0.6, halves, 0.1, halves},
        {"no leading zone", {Axis::vertical, 0.5, {}, {1}}, 0.6, halves, 0.1, halves},
        {"NaN minimum", halvesDivider, 0.6, halves, notANumber, halves},
        {"NaN position", halvesDivider, notANumber, halves, 0.1, halves},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = GroupResizer::move(c.divider, c.position, c.zones, c.minimum);
        ASSERT_EQ(result.size(), c.expected.size());
        for (size_t i = 0; i < result.size(); ++i) {
            EXPECT_DOUBLE_EQ(result[i].x, c.expected[i].x) << i;
            EXPECT_DOUBLE_EQ(result[i].y, c.expected[i].y) << i;
            EXPECT_DOUBLE_EQ(result[i].width, c.expected[i].width) << i;
            EXPECT_DOUBLE_EQ(result[i].height, c.expected[i].height) << i;
        }
    }
}

TEST(GroupResizerTest, StripFrames)
{
    const std::vector<Zone> sliver{{0.2, 0, 0.01, 0.5}, {0.2, 0.5, 0.01, 0.5}};
    struct Case {
        const char* name;
        Divider divider;
        std::vector<Zone> zones;
        QRectF groupRect;
        QRectF panelRect;
        double margin;
        qreal primaryHeight;
        QRectF expected;
    };
    const Case cases[] = {
        {"vertical, screen below a top bar",
         {Axis::vertical, 0.5, {0}, {1}},
         halves,
         {0, 25, 1440, 875},
         {},
         8,
         900,
         {714, 8, 12, 859}},
        {"relative to the panel",
         {Axis::vertical, 0.5, {0}, {1}},
         halves,
         {0, 25, 1440, 875},
         {700, 4, 20, 900},
         8,
         900,
         {14, 4, 12, 859}},
        {"horizontal", {Axis::horizontal, 0.5, {0}, {1}}, stacked, {0, 0, 1000, 800}, {}, 10, 800, {10, 394, 980, 12}},
        {"horizontal spans only its zones",
         {Axis::horizontal, 0.5, {0}, {2}},
         quarters,
         {0, 0, 1000, 800},
         {},
         0,
         800,
         {0, 394, 500, 12}},
        {"line no longer than twice the margin",
         {Axis::horizontal, 0.5, {0}, {1}},
         sliver,
         {0, 0, 1000, 800},
         {},
         8,
         800,
         {205, 394, 0, 12}},
        {"missing zones span the whole screen",
         {Axis::vertical, 0.5, {7}, {}},
         halves,
         {0, 0, 1000, 800},
         {},
         0,
         800,
         {494, 0, 12, 800}},
        {"secondary screen above the primary",
         {Axis::vertical, 0.5, {0}, {1}},
         halves,
         {0, -600, 800, 600},
         {},
         0,
         900,
         {394, 900, 12, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(
            sameRect(stripFrame(c.divider, c.zones, c.groupRect, c.panelRect, c.margin, c.primaryHeight), c.expected));
    }
}

TEST(GroupResizerTest, StripAxisFromSize)
{
    struct Case {
        QSizeF size;
        std::optional<Axis> expected;
    };
    const Case cases[] = {
        {{12, 200}, Axis::vertical}, {{200, 12}, Axis::horizontal}, {{12, 12}, std::nullopt},
        {{13, 14}, Axis::vertical},  {{11, 14}, Axis::vertical},    {{13.5, 200}, std::nullopt},
        {{12, 13}, std::nullopt},    {{14, 11}, Axis::horizontal},  {{0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height());
        EXPECT_EQ(stripAxis(c.size), c.expected);
    }
}
