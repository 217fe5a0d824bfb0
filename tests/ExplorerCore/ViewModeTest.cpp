// View modes: their order and stored form, icon sizes, the zoom scale and the scroll and pinch accumulators.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ExplorerCore/ViewMode.h"
#include "QuorvelleCore/Foundation/Json.h"

using namespace qv::explorer;
using V = ViewMode;

TEST(ViewModeTest, CasesSizesAndStoredForm)
{
    struct Case {
        ViewMode mode;
        const char* raw;
        bool compact;
        int icon;
        bool table;
    };
    const std::vector<Case> cases{
        {V::smallIcons, "smallIcons", true, 16, false},
        {V::mediumIcons, "mediumIcons", false, 32, false},
        {V::largeIcons, "largeIcons", false, 64, false},
        {V::extraLargeIcons, "extraLargeIcons", false, 128, false},
        {V::list, "list", true, 16, false},
        {V::details, "details", false, 16, true},
        {V::tiles, "tiles", false, 48, false},
        {V::content, "content", false, 32, false},
    };
    const auto all = qv::allCases<ViewMode>();
    ASSERT_EQ(all.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(all[i], c.mode);
        EXPECT_EQ(qv::rawString(c.mode), QString::fromLatin1(c.raw));
        EXPECT_EQ(isCompactRow(c.mode), c.compact);
        EXPECT_EQ(iconSize(c.mode), c.icon);
        EXPECT_EQ(isShownByTable(c.mode), c.table);
        EXPECT_EQ(qv::json::encode(c.mode), QJsonValue(QString::fromLatin1(c.raw)));
        EXPECT_EQ(qv::json::decode<ViewMode>(QJsonValue(QString::fromLatin1(c.raw))).value(), c.mode);
    }
    EXPECT_FALSE(qv::json::decode<ViewMode>(QJsonValue(QStringLiteral("Details"))).has_value());
    EXPECT_FALSE(qv::json::decode<ViewMode>(QJsonValue(5)).has_value());
}

TEST(ViewModeTest, ZoomScaleStepsAndStaysAtItsEnds)
{
    const std::vector<ViewMode> want{V::content,    V::tiles,       V::details,    V::list,
                                     V::smallIcons, V::mediumIcons, V::largeIcons, V::extraLargeIcons};
    const auto scale = zoomScale();
    ASSERT_EQ(std::vector<ViewMode>(scale.begin(), scale.end()), want);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(zoomIn(want[i]), want[std::min(i + 1, want.size() - 1)]) << i;
        EXPECT_EQ(zoomOut(want[i]), want[i == 0 ? 0 : i - 1]) << i;
    }
}

TEST(ViewModeTest, Accumulators)
{
    using Fn = ViewMode (*)(double, ViewMode, double&);
    struct Step {
        double delta;
        ViewMode want;
        double accumulatorAfter;
    };
    struct Case {
        const char* name;
        Fn fn;
        ViewMode start;
        double accumulator;
        std::vector<Step> steps;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Fn scroll = &ViewModeZoom::fromScroll;
    const Fn pinch = &ViewModeZoom::fromMagnification;
    const std::vector<Case> cases{
        {"scroll adds up to one step",
         scroll,
         V::details,
         0,
         {{10, V::details, 10}, {10, V::details, 20}, {10, V::list, 0}, {29, V::list, 29}}},
        {"alternating signs restart the sum",
         scroll,
         V::details,
         0,
         {{20, V::details, 20},
          {-20, V::details, -20},
          {25, V::details, 25},
          {-29, V::details, -29},
          {-1, V::tiles, 0}}},
        {"a single large delta moves one step only", scroll, V::list, 0, {{1000, V::smallIcons, 0}}},
        {"downwards at the bottom end stays", scroll, V::content, 0, {{-30, V::content, 0}}},
        {"upwards at the top end stays", scroll, V::extraLargeIcons, 25, {{5, V::extraLargeIcons, 0}}},
        {"zero delta keeps mode and sum", scroll, V::tiles, 12, {{0, V::tiles, 12}}},
        {"non-finite deltas change nothing", scroll, V::tiles, 12, {{inf, V::tiles, 12}, {nan, V::tiles, 12}}},
        {"a non-finite sum starts over", scroll, V::tiles, nan, {{10, V::tiles, 10}}},
        {"pinch reaches its step",
         pinch,
         V::mediumIcons,
         0,
         {{0.1, V::mediumIcons, 0.1}, {0.1, V::mediumIcons, 0.2}, {0.1, V::largeIcons, 0}}},
        {"pinch out with a stale positive sum",
         pinch,
         V::mediumIcons,
         0.25,
         {{-0.2, V::mediumIcons, -0.2}, {-0.1, V::smallIcons, 0}}},
        {"a large pinch moves one step", pinch, V::details, 0, {{-5, V::tiles, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewMode mode = c.start;
        double accumulator = c.accumulator;
        for (const Step& s : c.steps) {
            mode = c.fn(s.delta, mode, accumulator);
            EXPECT_EQ(mode, s.want) << s.delta;
            EXPECT_NEAR(accumulator, s.accumulatorAfter, 1e-9) << s.delta;
        }
    }
}
