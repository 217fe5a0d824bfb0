#include <optional>

#include <gtest/gtest.h>

#include "DockPreview/DockPanelPlacement.h"
#include "DockPreviewTestSupport.h"

namespace qv::dockpreview {
namespace {

using test::icon;
using windowkit::DockEdge;
using windowkit::DockSnapshot;

const QRectF kScreen(0, 0, 1440, 900);

DockSnapshot snapshot(DockEdge edge, QRectF dock, QRectF screen = kScreen, qreal usableTop = 875)
{
    return DockSnapshot(edge, dock, {}, screen, usableTop);
}

void expectRect(const QRectF& actual, const QRectF& expected)
{
    // QRectF's own comparison is fuzzy.
    EXPECT_EQ(actual.x(), expected.x());
    EXPECT_EQ(actual.y(), expected.y());
    EXPECT_EQ(actual.width(), expected.width());
    EXPECT_EQ(actual.height(), expected.height());
}

TEST(DockPanelPlacementTest, LabelClearance)
{
    struct Case {
        double thickness;
        std::optional<double> magnified;
        double clearance;
    };
    const Case cases[] = {
        {70, std::nullopt, 42}, {14, std::nullopt, 42}, {200, std::nullopt, 42}, {70, 128, 114}, {70, 10, 42},
        {70, 56, 42},           {10, std::nullopt, 46}, {0, std::nullopt, 56},   {0, 0, 56},     {48, 128, 136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.thickness << " " << c.magnified.value_or(-1));
        EXPECT_EQ(DockPanelPlacement::labelClearance(c.thickness, c.magnified), c.clearance);
    }
}

TEST(DockPanelPlacementTest, GapAndHeightLimit)
{
    // The thickness is across the Dock: its height at the bottom, its width at a side.
    EXPECT_EQ(DockPanelPlacement::gap(snapshot(DockEdge::bottom, {300, 0, 840, 70}), std::nullopt), 50);
    EXPECT_EQ(DockPanelPlacement::gap(snapshot(DockEdge::bottom, {300, 0, 840, 70}), 128), 122);
    EXPECT_EQ(DockPanelPlacement::gap(snapshot(DockEdge::left, {0, 200, 10, 500}), std::nullopt), 54);
    EXPECT_EQ(DockPanelPlacement::gap(snapshot(DockEdge::right, {1430, 200, 10, 500}), std::nullopt), 54);
    EXPECT_EQ(DockPanelPlacement::maxPanelHeight(snapshot(DockEdge::bottom, {300, 0, 840, 70})), 540);
    EXPECT_EQ(DockPanelPlacement::maxPanelHeight(snapshot(DockEdge::left, {0, 0, 70, 500}, {0, 0, 1920, 1080})), 648);
}

TEST(DockPanelPlacementTest, Frames)
{
    struct Case {
        const char* name;
        DockSnapshot dock;
        QRectF icon;
        QSizeF panel;
        std::optional<double> magnified;
        QRectF frame;
    };
    const Case cases[] = {
        {"bottom Dock: above it, centred on the icon",
         snapshot(DockEdge::bottom, {300, 0, 840, 70}),
         {600, 7, 56, 56},
         {400, 300},
         std::nullopt,
         {428, 120, 400, 300}},
        {"left Dock, cut to the height limit",
         snapshot(DockEdge::left, {0, 200, 70, 500}),
         {7, 400, 56, 56},
         {400, 700},
         std::nullopt,
         {120, 158, 400, 540}},
        {"right Dock: left of it",
         snapshot(DockEdge::right, {1370, 200, 70, 500}),
         {1377, 400, 56, 56},
         {400, 300},
         std::nullopt,
         {920, 278, 400, 300}},
        {"a horizontal Dock above the screen's centre: below it",
         snapshot(DockEdge::bottom, {300, 875, 840, 25}, kScreen, 875),
         {600, 877, 20, 20},
         {400, 300},
         std::nullopt,
         {410, 525, 400, 300}},
        {"magnified icons push the panel away",
         snapshot(DockEdge::bottom, {300, 0, 840, 70}),
         {600, 7, 56, 56},
         {400, 300},
         128,
         {428, 192, 400, 300}},
        {"a side Dock right of the centre is decided by position, not by its edge",
         snapshot(DockEdge::left, {1370, 200, 70, 500}),
         {1377, 400, 56, 56},
         {400, 300},
         std::nullopt,
         {920, 278, 400, 300}},
        {"wider than the screen: pinned to its left edge",
         snapshot(DockEdge::bottom, {300, 0, 840, 70}),
         {600, 7, 56, 56},
         {2000, 300},
         std::nullopt,
         {0, 120, 2000, 300}},
        {"near the right edge: kept on the screen",
         snapshot(DockEdge::bottom, {300, 0, 1140, 70}),
         {1380, 7, 56, 56},
         {400, 300},
         std::nullopt,
         {1040, 120, 400, 300}},
        {"near the top: kept below the usable top",
         snapshot(DockEdge::left, {0, 100, 70, 800}),
         {7, 840, 56, 56},
         {400, 300},
         std::nullopt,
         {120, 575, 400, 300}},
        {"near the bottom: kept on the screen",
         snapshot(DockEdge::left, {0, 0, 70, 800}),
         {7, 10, 56, 56},
         {400, 300},
         std::nullopt,
         {120, 0, 400, 300}},
        {"a usable top above the screen's top is the screen's top",
         snapshot(DockEdge::left, {0, 100, 70, 800}, kScreen, 950),
         {7, 840, 56, 56},
         {400, 300},
         std::nullopt,
         {120, 600, 400, 300}},
        {"a second screen to the right",
         snapshot(DockEdge::bottom, {1740, 0, 1320, 70}, {1440, 0, 1920, 1080}, 1080),
         {1450, 7, 56, 56},
         {400, 300},
         std::nullopt,
         {1440, 120, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowkit::DockIcon i = icon(QStringLiteral("A"), c.icon);
        const double gap = DockPanelPlacement::gap(c.dock, c.magnified);
        expectRect(DockPanelPlacement::frame(i, c.panel, c.dock, gap, DockPanelPlacement::maxPanelHeight(c.dock)),
                   c.frame);
    }
}

// Each edge: the panel's near side lies exactly the gap beyond the Dock's panel-side edge.
TEST(DockPanelPlacementTest, TheGapLiesBetweenDockAndPanel)
{
    const double gap = 37;
    const QSizeF panel(300, 200);
    const auto place = [&](const DockSnapshot& s, QRectF iconFrame) {
        return DockPanelPlacement::frame(icon(QStringLiteral("A"), iconFrame), panel, s, gap, 1000);
    };
    const QRectF bottom = place(snapshot(DockEdge::bottom, {300, 0, 840, 70}), {600, 7, 56, 56});
    EXPECT_EQ(bottom.y(), 70 + gap);
    const QRectF top = place(snapshot(DockEdge::bottom, {300, 830, 840, 70}, kScreen, 900), {600, 837, 56, 56});
    EXPECT_EQ(top.y() + top.height(), 830 - gap);
    const QRectF left = place(snapshot(DockEdge::left, {0, 200, 70, 500}), {7, 400, 56, 56});
    EXPECT_EQ(left.x(), 70 + gap);
    const QRectF right = place(snapshot(DockEdge::right, {1370, 200, 70, 500}), {1377, 400, 56, 56});
    EXPECT_EQ(right.x() + right.width(), 1370 - gap);
}

}  // namespace
}  // namespace qv::dockpreview
