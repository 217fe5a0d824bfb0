#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "Snap/LayoutStripMetrics.h"
#include "Snap/PanelGuide.h"
#include "Snap/PanelPlacement.h"
#include "SnapPrinters.h"

using namespace qv;
using namespace qv::snap;

TEST(PanelPlacementTest, StripMetricsPerScale)
{
    struct Case {
        const char* name;
        LayoutStripMetrics metrics;
        qint64 count;
        QSizeF size;
        QRectF closeButton;
    };
    const Case cases[] = {
        {"scale 1, three layouts", LayoutStripMetrics(1.0), 3, {324, 84}, {302, 6, 16, 16}},
        {"small, no layout is room for one", LayoutStripMetrics(PanelSize::small), 0, {60, 42}, {45, 3, 12, 12}},
        {"small, one layout", LayoutStripMetrics(PanelSize::small), 1, {60, 42}, {45, 3, 12, 12}},
        {"negative count", LayoutStripMetrics(PanelSize::large), -5, {120, 84}, {98, 6, 16, 16}},
        {"medium, two layouts", LayoutStripMetrics(PanelSize::medium), 2, {166.5, 63}, {150, 4.5, 12, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.metrics.size(c.count).width(), c.size.width());
        EXPECT_EQ(c.metrics.size(c.count).height(), c.size.height());
        EXPECT_TRUE(sameRect(c.metrics.closeButtonRect(c.count), c.closeButton));
    }
}

TEST(PanelPlacementTest, ExtentAndStoredNamesPerSize)
{
    struct Case {
        PanelSize size;
        const char* raw;
        double scale;
        double extent;
    };
    const Case cases[] = {
        {PanelSize::small, "small", 0.5, 54},
        {PanelSize::medium, "medium", 0.75, 75},
        {PanelSize::large, "large", 1.0, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(scale(c.size), c.scale);
        EXPECT_EQ(PanelPlacement::extent(c.size), c.extent);
        EXPECT_EQ(json::encodeBytes(c.size), QByteArray("\"") + c.raw + '"');
        EXPECT_EQ(json::decodeBytes<PanelSize>(QByteArray("\"") + c.raw + '"'), c.size);
    }
    EXPECT_EQ(allCases<PanelSize>().size(), 3u);
    EXPECT_EQ(allCases<PanelPosition>(), (std::array{PanelPosition::top, PanelPosition::bottom}));
    EXPECT_FALSE(json::decodeBytes<PanelSize>("\"huge\""));
    EXPECT_EQ(json::decodeBytes<PanelPosition>("\"bottom\""), PanelPosition::bottom);
}

TEST(PanelPlacementTest, FrameOnAVisibleFrameInBottomLeftCoordinates)
{
    struct Case {
        const char* name;
        QRectF screen;
        PanelPosition position;
        QRectF frame;
    };
    const QSizeF strip(324, 84);
    const Case cases[] = {
        {"top", {0, 25, 1440, 875}, PanelPosition::top, {558, 804, 324, 84}},
        {"bottom", {0, 25, 1440, 875}, PanelPosition::bottom, {558, 37, 324, 84}},
        {"second screen on the left", {-1920, 0, 1920, 1080}, PanelPosition::top, {-1122, 984, 324, 84}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameRect(PanelPlacement::frame(strip, c.screen, c.position), c.frame));
    }
}

TEST(PanelPlacementTest, GuideDistanceAndMovementTowardTheEdge)
{
    struct Case {
        const char* name;
        PanelPosition position;
        QPointF point;
        double distance;
        QPointF movement;
        double toward;
    };
    const QRectF screen(0, 25, 1440, 875);
    const Case cases[] = {
        {"below a top panel", PanelPosition::top, {100, 155}, 130, {0, -30}, 30},
        {"above a top panel's screen", PanelPosition::top, {100, 0}, 0, {0, 30}, -30},
        {"above a bottom panel", PanelPosition::bottom, {100, 800}, 100, {0, 30}, 30},
        {"below a bottom panel's screen", PanelPosition::bottom, {100, 1000}, 0, {10, -5}, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelGuide guide{c.position, screen, 96};
        EXPECT_EQ(guide.distance(c.point), c.distance);
        EXPECT_EQ(guide.towardEdge(c.movement), c.toward);
    }
}
