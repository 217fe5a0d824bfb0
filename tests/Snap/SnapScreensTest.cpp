// The screen a window's frame is on.
#include <gtest/gtest.h>

#include "Snap/SnapScreens.h"
#include "SnapPrinters.h"

namespace qv::snap {
namespace {

TEST(SnapScreensTest, TheScreenHoldingTheCentreElseThePrimary)
{
    const QRectF primary{0, 25, 1440, 875};
    const QRectF right{1440, 0, 1280, 1024};
    const QList<QRectF> screens{primary, right};
    struct Case {
        const char* name;
        QRectF frame;
        QList<QRectF> usable;
        QRectF expected;
    };
    const Case cases[] = {
        {"on the primary", {100, 100, 400, 300}, screens, primary},
        {"mostly on the right one", {1300, 100, 600, 300}, screens, right},
        {"centre on no screen", {3000, 2000, 200, 200}, screens, primary},
        {"centre above the primary's usable top", {100, -100, 200, 200}, screens, primary},
        {"no screen at all", {100, 100, 200, 200}, {}, QRectF()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapScreens::screenFor(c.frame, c.usable), c.expected) << c.name;
}

}  // namespace
}  // namespace qv::snap
