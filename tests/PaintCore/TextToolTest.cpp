#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "NumberedCanvas.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/CanvasScale.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/TextBoxFrame.h"
#include "PaintCore/TextRenderer.h"
#include "PaintCore/TextTool.h"

using namespace qv::paint;
using qv::paint::test::numberedCanvas;
using qv::paint::test::numberedPixel;

namespace {

constexpr RGBA kInk{200, 40, 10, 255};
constexpr std::uint8_t kTextTag = 77;

/// Draws every character but a space as one pixel of the foreground, left to right, wrapping at the width;
/// remembers what it was given.
class GridRenderer final : public TextRenderer {
public:
    bool draw(const QString& text, const TextOptions& options, RGBA foreground, std::span<std::uint8_t> pixels,
              qint64 width, qint64 height) const override
    {
        lastOptions = options;
        lastWidth = width;
        lastHeight = height;
        if (fails)
            return false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qint64 x = i % width, y = i / width;
            if (text[i] == QLatin1Char(' ') || y >= height)
                continue;
            std::memcpy(pixels.data() + (y * width + x) * 4, &foreground, 4);
        }
        return true;
    }
    bool fails = false;
    mutable TextOptions lastOptions;
    mutable qint64 lastWidth = 0, lastHeight = 0;
};

class TextToolTest : public testing::Test {
protected:
    Canvas canvas = numberedCanvas(10, 6, kTextTag);
    PaintUndoStack undo{10};
    GridRenderer renderer;

    PixelRect rasterize(const TextBox& box, RGBA background = RGBA::white)
    {
        return TextTool::rasterize(box, canvas, undo, kInk, background, renderer);
    }
};

TEST_F(TextToolTest, OptionsStartFromTheDefaults)
{
    const TextOptions o;
    EXPECT_EQ(o.fontName, QStringLiteral("Helvetica"));
    EXPECT_EQ(o.fontSize, 16);
    EXPECT_FALSE(o.isBold || o.isItalic || o.isUnderlined || o.isTransparent);
    EXPECT_EQ(TextOptions::fontSizes.size(), 16u);
    EXPECT_EQ(TextOptions::fontSizes.front(), 8);
    EXPECT_EQ(TextOptions::fontSizes.back(), 72);

    TextBox box({1, 2, 3, 4}, QStringLiteral("a"), QStringLiteral("DejaVu Sans"), 12, true, false, true, false);
    box.setTransparent(true);
    EXPECT_TRUE(box.options.isTransparent);
    EXPECT_EQ(box.fontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_NE(box, TextBox({1, 2, 3, 4}, QStringLiteral("a"), TextOptions{}));
}

TEST_F(TextToolTest, TransparentBackgroundKeepsUntouchedPixelsExactly)
{
    // Half-transparent pixels would not survive a premultiplied round trip unchanged.
    const RGBA half{201, 99, 3, 128};
    canvas.fill({0, 0, 10, 6}, half);
    TextBox box({2, 1, 4, 2}, QStringLiteral("x y"), TextOptions{});
    box.setTransparent(true);
    EXPECT_EQ(rasterize(box), (PixelRect{2, 1, 4, 2}));
    EXPECT_EQ(canvas.pixel(2, 1), kInk);
    EXPECT_EQ(canvas.pixel(3, 1), half);
    EXPECT_EQ(canvas.pixel(4, 1), kInk);
    EXPECT_EQ(canvas.pixel(2, 2), half);
    EXPECT_EQ(undo.pendingLabel(), TextTool::undoLabel());
}

TEST_F(TextToolTest, RefusalsChangeNothingAndRecordNothing)
{
    struct Case {
        const char* name;
        TextBox box;
        bool rendererFails;
    };
    TextOptions transparent;
    transparent.isTransparent = true;
    const std::array cases{
        Case{"zero width", TextBox({1, 1, 0, 4}, QStringLiteral("a"), TextOptions{}), false},
        Case{"zero height", TextBox({1, 1, 4, 0}, QStringLiteral("a"), TextOptions{}), false},
        Case{"off the canvas", TextBox({20, 1, 4, 4}, QStringLiteral("a"), TextOptions{}), false},
        Case{"only spaces", TextBox({0, 0, 4, 4}, QStringLiteral("   "), transparent), false},
        Case{"empty transparent", TextBox({0, 0, 4, 4}, QString(), transparent), false},
        Case{"renderer fails", TextBox({0, 0, 4, 4}, QStringLiteral("a"), TextOptions{}), true},
    };
    const Canvas before = canvas.clone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.fails = c.rendererFails;
        EXPECT_EQ(rasterize(c.box), PixelRect::empty);
        EXPECT_FALSE(undo.hasPendingAction());
        EXPECT_TRUE(canvas.snapshotEquals(before));
    }
}

TEST_F(TextToolTest, OpaqueBackgroundFillsTheVisibleBox)
{
    const RGBA paper{250, 240, 230, 255};
    // Reaching past the right edge: only the visible part is laid out and written.
    EXPECT_EQ(rasterize(TextBox({7, 2, 6, 2}, QString(), TextOptions{}), paper), (PixelRect{7, 2, 3, 2}));
    for (qint64 x = 7; x < 10; ++x)
        EXPECT_EQ(canvas.pixel(x, 3), paper);
    EXPECT_EQ(canvas.pixel(6, 3), numberedPixel(6, 3, kTextTag));
    EXPECT_TRUE(undo.hasPendingAction());
    undo.commit();

    EXPECT_EQ(rasterize(TextBox({7, 2, 6, 2}, QStringLiteral("abcd"), TextOptions{}), paper), (PixelRect{7, 2, 3, 2}));
    EXPECT_EQ(renderer.lastWidth, 3);
    EXPECT_EQ(canvas.pixel(9, 2), kInk);
    EXPECT_EQ(canvas.pixel(7, 3), kInk);  // wrapped at the visible width
    EXPECT_EQ(canvas.pixel(8, 3), paper);

    // The background replaces the pixels, alpha included.
    EXPECT_EQ(rasterize(TextBox({0, 0, 1, 1}, QString(), TextOptions{}), RGBA::clear), (PixelRect{0, 0, 1, 1}));
    EXPECT_EQ(canvas.pixel(0, 0), RGBA::clear);
}

TEST_F(TextToolTest, SizesThatAreNoPositiveNumberDrawAtOnePixel)
{
    for (const double size : {0.0, -4.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(size);
        TextOptions o;
        o.fontSize = size;
        rasterize(TextBox({0, 0, 2, 2}, QStringLiteral("a"), o));
        EXPECT_EQ(renderer.lastOptions.fontSize, 1);
    }
    rasterize(TextBox({0, 0, 2, 2}, QStringLiteral("a"), TextOptions{}));
    EXPECT_EQ(renderer.lastOptions.fontSize, 16);
}

TEST(TextBoxFrameTest, HandlesWinOverTheBorderBand)
{
    const CanvasScale scale = CanvasScale::normal();
    const PixelRect box{0, 0, 100, 100};
    const QPointF origin(0, 0);
    using Hit = TextBoxFrame::Hit;
    struct Case {
        const char* name;
        QPointF point;
        PixelRect rect;
        std::optional<Hit> hit;
    };
    const std::array cases{
        Case{"centre", {50, 50}, box, std::nullopt},
        Case{"left band", {-3, 25}, box, Hit::onBorder()},
        Case{"inner band edge", {3.9, 25}, box, Hit::onBorder()},
        Case{"just inside", {4, 25}, box, std::nullopt},
        Case{"far outside", {-5, 25}, box, std::nullopt},
        Case{"corner handle", {2, 2}, box, Hit::onHandle(SelectionHandle::topLeft)},
        Case{"edge handle", {100, 52}, box, Hit::onHandle(SelectionHandle::right)},
        Case{"narrow box is all border", {20, 45}, PixelRect{16, 20, 8, 100}, Hit::onBorder()},
        Case{"empty box", {0, 0}, PixelRect{0, 0, 0, 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextBoxFrame::hitTest(c.point, c.rect, scale, origin), c.hit);
    }
}

TEST(TextBoxFrameTest, DraggingKeepsTheBoxInsideTheBounds)
{
    const CanvasScale scale = CanvasScale::normal();
    const PixelRect bounds{0, 0, 100, 100};
    EXPECT_EQ(TextBoxFrame::moved({10, 10, 20, 20}, {100, 100}, {50, 103}, scale, bounds), (PixelRect{0, 13, 20, 20}));
    EXPECT_EQ(TextBoxFrame::moved({10, 10, 20, 20}, {0, 0}, {500, 0}, scale, bounds), (PixelRect{80, 10, 20, 20}));
    EXPECT_EQ(TextBoxFrame::moved({5, 5, 200, 50}, {0, 0}, {0, 0}, scale, bounds), (PixelRect{0, 5, 200, 50}));

    EXPECT_EQ(TextBoxFrame::resized({10, 10, 20, 20}, SelectionHandle::right, {30, 20}, {230, 20}, scale, bounds),
              (PixelRect{10, 10, 90, 20}));
    EXPECT_EQ(TextBoxFrame::resized({-10, 0, 5, 5}, SelectionHandle::bottom, {0, 5}, {0, 9}, scale, bounds),
              (PixelRect{-10, 0, 5, 5}));
}

}  // namespace
