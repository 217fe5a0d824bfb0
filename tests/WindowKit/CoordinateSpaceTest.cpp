#include <array>

#include <gtest/gtest.h>

#include "WindowKit/CoordinateSpace.h"
#include "WindowKit/Geometry.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

TEST(CoordinateSpaceTest, FlipsAgainstThePrimaryHeightBothWays)
{
    constexpr qreal H = 1000;
    EXPECT_EQ(CoordinateSpace::toAppKit(QPointF(10, 30), H), QPointF(10, 970));
    EXPECT_EQ(CoordinateSpace::toAccessibility(QPointF(10, 30), H), QPointF(10, 970));

    const QRectF window(10, 30, 200, 100);
    const QRectF flipped = CoordinateSpace::toAppKit(window, H);
    EXPECT_TRUE(geometry::sameRect(flipped, QRectF(10, 870, 200, 100)));
    EXPECT_TRUE(geometry::sameRect(CoordinateSpace::toAccessibility(flipped, H), window));
}

TEST(CoordinateSpaceTest, RectangleSizesComeOutNonNegative)
{
    // The origin y is mirrored with the size's magnitude, whatever its sign.
    const QRectF flipped = CoordinateSpace::toAppKit(QRectF(10, 30, -200, -100), 1000);
    EXPECT_TRUE(geometry::sameRect(flipped, QRectF(10, 870, 200, 100)));
}

TEST(CoordinateSpaceTest, WithoutScreensMirrorsAgainstZero)
{
    EXPECT_EQ(CoordinateSpace::toAppKit(QPointF(5, 40), 0), QPointF(5, -40));
}

TEST(CoordinateSpaceTest, ScreenIndexPicksTheHoldingOrNearestFrame)
{
    const QList<QRectF> sideBySide{QRectF(0, 0, 1000, 800), QRectF(1000, 0, 1000, 800)};
    const QList<QRectF> stacked{QRectF(0, 0, 1000, 800), QRectF(0, 800, 1000, 800)};
    // Frames 0 and 1 with a 200-point gap in between: a point in the middle is 100 from each.
    const QList<QRectF> apart{QRectF(0, 0, 100, 100), QRectF(300, 0, 100, 100)};
    struct Case {
        const char* name;
        QList<QRectF> screens;
        QPointF mouse;
        std::optional<qsizetype> expected;
    };
    const std::array cases{
        Case{"no screens", {}, QPointF(0, 0), std::nullopt},
        Case{"inside the second", sideBySide, QPointF(1500, 400), 1},
        Case{"shared vertical edge goes right", sideBySide, QPointF(1000, 400), 1},
        Case{"left edge of the first is inside", sideBySide, QPointF(0, 400), 0},
        // Bottom edges are excluded, top edges included (y upwards).
        Case{"shared horizontal edge goes down", stacked, QPointF(500, 800), 0},
        Case{"bottom edge of the lowest is outside, nearest is itself", stacked, QPointF(500, 0), 0},
        Case{"equal distances keep the lower index", apart, QPointF(200, 50), 0},
        Case{"49 from the second, 51 from the first", apart, QPointF(251, 50), 1},
        Case{"far outside picks the nearest", sideBySide, QPointF(2500, -300), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoordinateSpace::screenIndex(c.mouse, c.screens), c.expected);
    }
}

}  // namespace
}  // namespace qv::windowkit
