#include <array>

#include <gtest/gtest.h>

#include "WindowKitX11/ScreenLayout.h"

namespace qv::windowkit {

using Side = ScreenLayout::Side;

TEST(ScreenLayoutTest, ReadsStrutsAlongTheRootEdges)
{
    const QSize root(2880, 900);
    EXPECT_EQ(ScreenLayout::strutsOf({0, 0, 30, 0}, root),
              (QList<ScreenLayout::Strut>{{Side::top, QRect(0, 0, 2880, 30)}}));
    // A panel along the top of the right half only, and one at the left edge of the lower half.
    EXPECT_EQ(
        ScreenLayout::strutsOf({40, 0, 30, 0, 450, 899, 0, 0, 1440, 2879, 0, 0}, root),
        (QList<ScreenLayout::Strut>{{Side::left, QRect(0, 450, 40, 450)}, {Side::top, QRect(1440, 0, 1440, 30)}}));
    EXPECT_EQ(
        ScreenLayout::strutsOf({0, 20, 0, 25, 0, 0, 0, 899, 0, 0, 0, 2879}, root),
        (QList<ScreenLayout::Strut>{{Side::right, QRect(2860, 0, 20, 900)}, {Side::bottom, QRect(0, 875, 2880, 25)}}));
    EXPECT_TRUE(ScreenLayout::strutsOf({}, root).isEmpty());
    EXPECT_TRUE(ScreenLayout::strutsOf({1, 2, 3}, root).isEmpty());
}

TEST(ScreenLayoutTest, UsableAreaIsTheMonitorWithinTheWorkAreaLessItsOwnPanels)
{
    const ScreenLayout::Monitor left{QRect(0, 0, 1440, 900), true};
    const ScreenLayout::Monitor right{QRect(1440, 0, 1440, 900), false};
    const QList<ScreenLayout::Strut> rightTopPanel{{Side::top, QRect(1440, 0, 1440, 30)}};
    struct Case {
        const char* name;
        ScreenLayout layout;
        qsizetype monitor;
        QRect usable;
    };
    const std::array<Case, 6> cases{{
        {"one monitor, a top margin", {{left}, QRect(0, 25, 1440, 875), {}}, 0, QRect(0, 25, 1440, 875)},
        {"one monitor, no work area", {{left}, std::nullopt, {}}, 0, QRect(0, 0, 1440, 900)},
        {"work area elsewhere", {{left}, QRect(3000, 0, 10, 10), {}}, 0, QRect(0, 0, 1440, 900)},
        {"two monitors: the panel's own monitor",
         {{left, right}, QRect(0, 0, 2880, 900), rightTopPanel},
         1,
         QRect(1440, 30, 1440, 870)},
        {"two monitors: a panel elsewhere leaves the monitor alone",
         {{left, right}, QRect(0, 0, 2880, 900), rightTopPanel},
         0,
         QRect(0, 0, 1440, 900)},
        {"two monitors: left and bottom panels",
         {{left, right},
          std::nullopt,
          {{Side::left, QRect(0, 0, 50, 900)}, {Side::bottom, QRect(1440, 860, 1440, 40)}}},
         1,
         QRect(1440, 0, 1440, 860)},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.usableArea(c.monitor), c.usable);
    }
}

TEST(ScreenLayoutTest, PicksTheMonitorThatHoldsTheFramesCentre)
{
    ScreenLayout layout;
    layout.monitors = {{QRect(0, 0, 1440, 900), false}, {QRect(1440, 0, 1440, 900), true}};
    layout.workArea = QRect(0, 25, 2880, 875);
    EXPECT_EQ(layout.monitorAt(QPointF(1440, 10)), 1) << "a shared edge belongs to the monitor on its right";
    EXPECT_EQ(layout.monitorAt(QPointF(1439.5, 10)), 0);
    EXPECT_EQ(layout.monitorAt(QPointF(-500, -500)), 1) << "outside every monitor: the primary one";
    // A frame straddling both monitors belongs where its centre is.
    EXPECT_EQ(layout.usableFrame(QRect(1300, 100, 400, 300)), QRect(1440, 25, 1440, 875));
    EXPECT_EQ(layout.usableFrame(QRect(1000, 100, 400, 300)), QRect(0, 25, 1440, 875));
    EXPECT_FALSE(ScreenLayout{}.usableFrame(QRect(0, 0, 10, 10)));
}

}  // namespace qv::windowkit
