#include <gtest/gtest.h>

#include <QImage>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/SelectionController.h"
#include "PaintText/QtPngEncoder.h"

using namespace qv::paint;

namespace {

QImage decoded(const std::optional<QByteArray>& data)
{
    EXPECT_TRUE(data);
    EXPECT_TRUE(data && data->startsWith("\x89PNG"));
    return data ? QImage::fromData(*data, "png").convertToFormat(QImage::Format_RGBA8888) : QImage();
}

/// Half-transparent colours must come back as they were, not premultiplied.
RGBA pixelOf(const QImage& image, int x, int y)
{
    const uchar* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(SelectionPngTest, CopiedFreeformSelectionDecodesWithAlphaZeroOutsideTheOutline)
{
    const RGBA paint{30, 60, 90, 200};
    Canvas canvas(6, 6, paint);
    PaintUndoStack undo(10);
    SelectionController selection;
    const qv::painttext::QtPngEncoder encoder;
    // Rows of the 4 × 4 box select 3, 2, 1 and 0 pixels from the left.
    selection.begin(SelectionShape::freeform({{1, 1}, {5, 1}, {1, 5}}), canvas);

    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "marked");
        if (floating)
            selection.lift(canvas, undo, RGBA::white);
        const QImage image = decoded(selection.copyToPasteboardData(canvas, encoder));
        ASSERT_EQ(image.size(), QSize(4, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                EXPECT_EQ(pixelOf(image, x, y), x + y < 3 ? paint : RGBA::clear);
            }
    }
}

TEST(SelectionPngTest, EncoderRefusesBytesThatDoNotMatchTheSize)
{
    const qv::painttext::QtPngEncoder encoder;
    const std::vector<std::uint8_t> bytes(15, 0);
    EXPECT_FALSE(encoder.encodePng(2, 2, bytes));
    EXPECT_FALSE(encoder.encodePng(0, 4, bytes));
    EXPECT_TRUE(encoder.encodePng(1, 3, std::span(bytes).first(12)));
}

}  // namespace
