#include <gtest/gtest.h>

#include "QuorvelleCoreUI/ToolTipGeometry.h"

using namespace qv;

TEST(ToolTipGeometryTest, PlacesBelowTheCursorImageInsideTheVisibleArea)
{
    const QRectF visible(0, 25, 1440, 875);  // y from 25 to 900
    const QSizeF panel(100, 20);
    struct Case {
        const char* name;
        QPointF pointer;
        QPointF expected;
    };
    // A 16x20 image with its hot spot at (2, 3).
    const Case cases[] = {
        {"below", {500, 300}, {498, 297 + 20 + 4}},
        {"near the bottom: above the image", {500, 880}, {498, 877 - 4 - 20}},
        {"near the right edge: shifted left", {1430, 300}, {1340, 321}},
        {"at the top edge", {500, 25}, {498, 46}},
        {"left of the area", {1, 300}, {0, 321}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF cursor = ToolTipGeometry::cursorRect(c.pointer, QPointF(2, 3), QSizeF(16, 20));
        EXPECT_EQ(ToolTipGeometry::origin(cursor, panel, visible), c.expected);
    }
    // Larger than the area: the left and top edges win.
    const QRectF cursor = ToolTipGeometry::cursorRect({500, 300}, {0, 0}, {16, 16});
    EXPECT_EQ(ToolTipGeometry::origin(cursor, QSizeF(2000, 1000), visible), QPointF(0, 25));
}

TEST(ToolTipGeometryTest, PolicyForbidsWhileButtonsAreHeldOrAModalIsOpen)
{
    EXPECT_TRUE(ToolTipPolicy::mayShow(Qt::NoButton, false));
    EXPECT_FALSE(ToolTipPolicy::mayShow(Qt::LeftButton, false));
    EXPECT_FALSE(ToolTipPolicy::mayShow(Qt::RightButton | Qt::MiddleButton, false));
    EXPECT_FALSE(ToolTipPolicy::mayShow(Qt::NoButton, true));
}
