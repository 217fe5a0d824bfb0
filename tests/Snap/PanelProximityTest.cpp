#include <gtest/gtest.h>

#include "Snap/PanelPlacement.h"
#include "Snap/PanelProximity.h"

using namespace qv::snap;

namespace {

// The snapping module's thresholds.
const PanelProximityConfig kConfig{40, 120, 0.5, 24, 0.5};
const PanelGuide kTopLarge{PanelPosition::top, QRectF(0, 0, 1440, 900), PanelPlacement::extent(PanelSize::large)};

PanelProximity heading(PanelProximity::Direction direction)
{
    PanelProximity p;
    p.restart({720, 600});
    if (direction == PanelProximity::Direction::approaching)
        p.track({720, 570}, kTopLarge, kConfig);
    else if (direction == PanelProximity::Direction::leaving)
        p.track({720, 630}, kTopLarge, kConfig);
    EXPECT_EQ(p.direction(), direction);
    return p;
}

}  // namespace

TEST(PanelProximityTest, DirectionIsJudgedOverWholeSteps)
{
    PanelProximity p;
    p.track({720, 600}, kTopLarge, kConfig);
    EXPECT_EQ(p.direction(), PanelProximity::Direction::unknown);
    EXPECT_EQ(p.reference(), QPointF(720, 600));

    p.track({720, 585}, kTopLarge, kConfig);  // 15 points: too small, the reference stays
    EXPECT_EQ(p.direction(), PanelProximity::Direction::unknown);
    p.track({720, 570}, kTopLarge, kConfig);  // 30 points from the reference
    EXPECT_EQ(p.direction(), PanelProximity::Direction::approaching);
    EXPECT_EQ(p.reference(), QPointF(720, 570));

    p.track({750, 570}, kTopLarge, kConfig);  // sideways
    EXPECT_EQ(p.direction(), PanelProximity::Direction::leaving);

    p.track({774, 552}, kTopLarge, kConfig);  // 18 of 30 points toward the edge: more than half
    EXPECT_EQ(p.direction(), PanelProximity::Direction::approaching);
    p.track({798, 542}, kTopLarge, kConfig);  // 10 of 26 points: less than half
    EXPECT_EQ(p.direction(), PanelProximity::Direction::leaving);

    p.restart({10, 10});
    EXPECT_EQ(p.direction(), PanelProximity::Direction::unknown);
    EXPECT_EQ(p.reference(), QPointF(10, 10));
}

TEST(PanelProximityTest, OpeningAndKeepingThePanel)
{
    using D = PanelProximity::Direction;
    struct Case {
        const char* name;
        D direction;
        double y;
        bool open;
        bool keep;
    };
    const Case cases[] = {
        {"130 below the top, any direction: leaving", D::leaving, 130, true, true},
        {"130 below the top, unknown", D::unknown, 130, true, true},
        {"exactly extent + open margin", D::leaving, 136, true, true},
        {"300 below, approaching", D::approaching, 300, true, true},
        {"300 below, leaving", D::leaving, 300, false, false},
        {"300 below, unknown is kept", D::unknown, 300, false, true},
        {"200 below, leaving, still kept", D::leaving, 200, false, true},
        {"exactly half the screen, approaching", D::approaching, 450, true, true},
        {"beyond half the screen, approaching", D::approaching, 451, false, false},
        {"above the screen", D::leaving, -40, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelProximity p = heading(c.direction);
        EXPECT_EQ(p.shouldOpen({720, c.y}, kTopLarge, kConfig), c.open);
        EXPECT_EQ(p.shouldKeep({720, c.y}, kTopLarge, kConfig), c.keep);
    }
}

TEST(PanelProximityTest, BottomPanelMeasuresFromTheBottom)
{
    const PanelGuide bottom{PanelPosition::bottom, QRectF(0, 25, 1440, 875), PanelPlacement::extent(PanelSize::small)};
    PanelProximity p;
    p.restart({720, 400});
    p.track({720, 430}, bottom, kConfig);
    EXPECT_EQ(p.direction(), PanelProximity::Direction::approaching);
    EXPECT_TRUE(p.shouldOpen({720, 850}, bottom, kConfig));   // 50 from the bottom, within 54 + 40
    EXPECT_TRUE(p.shouldOpen({720, 480}, bottom, kConfig));   // 420 from the bottom, within 437.5
    EXPECT_FALSE(p.shouldOpen({720, 460}, bottom, kConfig));  // 440
}
