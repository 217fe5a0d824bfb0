#include <optional>

#include <gtest/gtest.h>

#include "Snap/DragThumbnail.h"
#include "SnapPrinters.h"

using namespace qv::snap;

TEST(DragThumbnailTest, ThumbnailFitsTheMaximumAndHangsBelowThePointer)
{
    struct Case {
        const char* name;
        QRectF frame;
        QSizeF maxSize;
        std::optional<QRectF> expected;
    };
    const QPointF pointer(500, 300);
    const Case cases[] = {
        {"large window scaled by 0.12", {0, 0, 2000, 1000}, DragThumbnail::maxSize, QRectF(380, 316, 240, 120)},
        {"small window keeps its size", {10, 10, 100, 50}, DragThumbnail::maxSize, QRectF(450, 316, 100, 50)},
        {"tall window limited by height", {0, 0, 300, 1500}, DragThumbnail::maxSize, QRectF(485, 316, 30, 150)},
        {"no width", {0, 0, 0, 500}, DragThumbnail::maxSize, std::nullopt},
        {"no height", {0, 0, 500, 0}, DragThumbnail::maxSize, std::nullopt},
        {"no maximum", {0, 0, 500, 500}, QSizeF(0, 150), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto thumb = DragThumbnail::rect(c.frame, pointer, c.maxSize);
        ASSERT_EQ(thumb.has_value(), c.expected.has_value());
        if (thumb) {
            EXPECT_TRUE(sameRect(*thumb, *c.expected));
        }
    }
}

TEST(DragThumbnailTest, RestoreKeepsThePointersPlace)
{
    struct Case {
        const char* name;
        QRectF thumbnail;
        QPointF pointer;
        QRectF expected;
    };
    const QSizeF size(1000, 800);
    const Case cases[] = {
        {"fractions 0.25 and 0.2", {100, 200, 240, 150}, {160, 230}, {-90, 70, 1000, 800}},
        {"pointer left of the thumbnail", {100, 200, 240, 150}, {50, 230}, {50, 70, 1000, 800}},
        {"pointer below the thumbnail", {100, 200, 240, 150}, {160, 400}, {-90, -400, 1000, 800}},
        {"thumbnail without size", {100, 200, 0, 0}, {100, 200}, {-400, -200, 1000, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameRect(DragThumbnail::restored(size, c.thumbnail, c.pointer), c.expected));
    }
}
