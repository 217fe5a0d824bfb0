#include <gtest/gtest.h>

#include <limits>

#include <QFontDatabase>
#include <QFontInfo>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/TextTool.h"
#include "PaintText/QtTextRenderer.h"

using namespace qv::paint;
using qv::painttext::QtTextRenderer;

namespace {

constexpr RGBA kInk{0, 0, 160, 255};
constexpr RGBA kPaper{255, 255, 255, 255};

class QtTextRendererTest : public testing::Test {
protected:
    QtTextRenderer renderer;
    PaintUndoStack undo{10};

    static TextOptions dejaVu(double size = 20)
    {
        TextOptions o;
        o.fontName = QtTextRenderer::pinnedFamily();
        o.fontSize = size;
        return o;
    }

    PixelRect draw(Canvas& canvas, const TextBox& box)
    {
        return TextTool::rasterize(box, canvas, undo, kInk, kPaper, renderer);
    }

    /// Pixels that differ from the fill, per row.
    static std::vector<int> inkPerRow(const Canvas& canvas, RGBA fill)
    {
        std::vector<int> rows(size_t(canvas.height()), 0);
        for (qint64 y = 0; y < canvas.height(); ++y)
            for (qint64 x = 0; x < canvas.width(); ++x)
                rows[size_t(y)] += canvas.pixel(x, y) != fill;
        return rows;
    }

    static int total(const std::vector<int>& rows)
    {
        int sum = 0;
        for (int n : rows)
            sum += n;
        return sum;
    }

    Canvas rendered(const TextOptions& options, const QString& text, PixelRect box = {0, 0, 200, 60})
    {
        Canvas canvas(200, 60, kPaper);
        draw(canvas, TextBox(box, text, options));
        return canvas;
    }
};

TEST_F(QtTextRendererTest, TransparentBackgroundKeepsUntouchedPixelsExactly)
{
    const RGBA half{201, 99, 3, 128};
    Canvas canvas(120, 40, half);
    TextOptions o = dejaVu(24);
    o.isTransparent = true;
    EXPECT_EQ(draw(canvas, TextBox({0, 0, 120, 40}, QStringLiteral("Hi"), o)), (PixelRect{0, 0, 120, 40}));

    int inked = 0, exact = 0;
    bool solid = false;
    for (qint64 y = 0; y < 40; ++y)
        for (qint64 x = 0; x < 120; ++x) {
            const RGBA p = canvas.pixel(x, y);
            (p == half ? exact : inked) += 1;
            solid = solid || p == kInk;
        }
    EXPECT_GT(inked, 20);
    EXPECT_GT(exact, 120 * 40 - 400);
    EXPECT_TRUE(solid) << "the stems of H are drawn in the foreground colour";
    // Far right of two letters nothing is drawn, and every such pixel keeps its value.
    for (qint64 y = 0; y < 40; ++y)
        EXPECT_EQ(canvas.pixel(100, y), half);
}

TEST_F(QtTextRendererTest, TextThatDrawsNothingChangesNothing)
{
    struct Case {
        const char* name;
        QString text;
        PixelRect box;
    };
    const std::array cases{
        Case{"spaces", QStringLiteral("    "), {0, 0, 100, 40}},
        // A box lower than one line holds no line at all.
        Case{"box lower than a line", QStringLiteral("Hello"), {0, 0, 100, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(100, 40, RGBA{1, 2, 3, 4});
        TextOptions o = dejaVu(20);
        o.isTransparent = true;
        EXPECT_EQ(draw(canvas, TextBox(c.box, c.text, o)), PixelRect::empty);
        EXPECT_FALSE(undo.hasPendingAction());
        EXPECT_EQ(total(inkPerRow(canvas, RGBA{1, 2, 3, 4})), 0);
    }
}

TEST_F(QtTextRendererTest, LinesWrapAtTheBoxWidthAndBreakAtNewlines)
{
    const auto lastInkedRow = [](const std::vector<int>& rows) {
        int last = -1;
        for (size_t y = 0; y < rows.size(); ++y)
            if (rows[y] > 0)
                last = int(y);
        return last;
    };
    const int oneLine = lastInkedRow(inkPerRow(rendered(dejaVu(14), QStringLiteral("wide words here")), kPaper));
    const int wrapped =
        lastInkedRow(inkPerRow(rendered(dejaVu(14), QStringLiteral("wide words here"), {0, 0, 50, 60}), kPaper));
    const int broken = lastInkedRow(inkPerRow(rendered(dejaVu(14), QStringLiteral("wide\nwords")), kPaper));
    EXPECT_GT(oneLine, 0);
    EXPECT_LT(oneLine, 20);
    EXPECT_GT(wrapped, oneLine + 10);
    EXPECT_GT(broken, oneLine + 10);
}

TEST_F(QtTextRendererTest, StyleChangesTheGlyphs)
{
    const QString text = QStringLiteral("Style");
    const int plain = total(inkPerRow(rendered(dejaVu(), text), kPaper));
    TextOptions bold = dejaVu();
    bold.isBold = true;
    TextOptions underlined = dejaVu();
    underlined.isUnderlined = true;
    TextOptions italic = dejaVu();
    italic.isItalic = true;
    EXPECT_GT(total(inkPerRow(rendered(bold, text), kPaper)), plain);
    EXPECT_GT(total(inkPerRow(rendered(underlined, text), kPaper)), plain);
    // The suite's package list carries the upright faces only; without a slanted face the plain one stays.
    bool slantedFace = false;
    for (const QString& style : QFontDatabase::styles(QtTextRenderer::pinnedFamily()))
        slantedFace =
            slantedFace || QFontDatabase::font(QtTextRenderer::pinnedFamily(), style, 12).style() != QFont::StyleNormal;
    EXPECT_EQ(rendered(italic, text).snapshotEquals(rendered(dejaVu(), text)), !slantedFace);
    EXPECT_EQ(QFontInfo(QtTextRenderer::font(bold)).family(), QtTextRenderer::pinnedFamily());
}

TEST_F(QtTextRendererTest, UnknownFontsAndSizesFallBackToFixedChoices)
{
    TextOptions unknown = dejaVu();
    unknown.fontName = QStringLiteral("No Such Family 7f3a");
    EXPECT_TRUE(rendered(unknown, QStringLiteral("Agh")).snapshotEquals(rendered(dejaVu(), QStringLiteral("Agh"))));

    const Canvas atOne = rendered(dejaVu(1), QStringLiteral("Agh"));
    for (const double size : {0.0, -3.0, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(rendered(dejaVu(size), QStringLiteral("Agh")).snapshotEquals(atOne));
    }
    EXPECT_FALSE(atOne.snapshotEquals(rendered(dejaVu(), QStringLiteral("Agh"))));
}

TEST_F(QtTextRendererTest, BoxPastTheCanvasEdgeWritesOnlyInside)
{
    Canvas canvas(40, 30, kPaper);
    EXPECT_EQ(draw(canvas, TextBox({30, 5, 50, 40}, QStringLiteral("MMMM"), dejaVu(16))), (PixelRect{30, 5, 10, 25}));
    for (qint64 y = 0; y < 30; ++y)
        for (qint64 x = 0; x < 30; ++x)
            ASSERT_EQ(canvas.pixel(x, y), kPaper);
    EXPECT_GT(total(inkPerRow(canvas, kPaper)), 0);
}

}  // namespace
