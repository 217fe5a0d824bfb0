#include <array>
#include <limits>

#include <gtest/gtest.h>

#include "PlatformX11/PixelScale.h"

namespace qv::windowkit {

TEST(PixelScaleTest, ConvertsAtTheDevicePixelRatio)
{
    const PixelScale scale(2.0);
    EXPECT_EQ(scale.toLogical(QRect(100, 50, 400, 300)), QRectF(50, 25, 200, 150));
    EXPECT_EQ(scale.toRoot(QPointF(10.5, 20)), QPointF(21, 40));
    EXPECT_EQ(scale.toRoot(QRectF(50, 25, 200, 150)), QRect(100, 50, 400, 300));
    EXPECT_EQ(scale.toRoot(QRectF(0.3, 0.2, 10.2, 10.3)), QRect(1, 0, 20, 21)) << "rounded to whole pixels";
}

TEST(PixelScaleTest, RefusesValuesThatAreNoNumbersAndClampsHugeOnes)
{
    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    const PixelScale scale(1.0);
    struct Case {
        const char* name;
        QRectF logical;
        std::optional<QRect> root;
    };
    const std::array<Case, 6> cases{{
        {"not a number", QRectF(nan, 0, 10, 10), std::nullopt},
        {"infinite size", QRectF(0, 0, inf, 10), std::nullopt},
        {"infinite position", QRectF(0, -inf, 10, 10), std::nullopt},
        {"huge", QRectF(1e300, -1e300, 1e300, 1e12), QRect(32767, -32768, 32767, 32767)},
        {"empty size", QRectF(5, 5, 0, -3), QRect(5, 5, 1, 1)},
        {"ordinary", QRectF(-20, 30, 640, 480), QRect(-20, 30, 640, 480)},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scale.toRoot(c.logical), c.root);
    }
}

TEST(PixelScaleTest, ARatioThatIsNoPositiveNumberCountsAsOne)
{
    for (const qreal ratio :
         {0.0, -2.0, std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::infinity()})
        EXPECT_EQ(PixelScale(ratio).ratio(), 1.0);
}

}  // namespace qv::windowkit
