#include <gtest/gtest.h>

#include <set>

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>

#include "PaintApp/PaintGlyph.h"
#include "PaintCore/BrushStamp.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintToolKind.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

using namespace qv::paint;
using qv::paintapp::Glyph;
using qv::paintapp::GlyphDrawing;
using qv::paintapp::PaintGlyph;

namespace {

int inkedPixels(const QImage& mask)
{
    int count = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            count += qAlpha(mask.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

int alphaAt(const QImage& mask, int x, int y)
{
    return qAlpha(mask.pixel(x, y));
}

// A symbol whose drawing comes out larger than asked for, as some themes' icons do.
class OversizedEngine final : public QIconEngine {
public:
    explicit OversizedEngine(qreal factor) : m_factor(factor) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->fillRect(rect, Qt::black);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return (QSizeF(size) * m_factor).toSize();
    }
    QIconEngine* clone() const override { return new OversizedEngine(m_factor); }

private:
    qreal m_factor;
};

PaintGlyph::SymbolLookup only(const QString& name, qreal factor)
{
    return
        [name, factor](const QString& symbol) { return symbol == name ? QIcon(new OversizedEngine(factor)) : QIcon(); };
}

GlyphDrawing drawingOf(const Glyph& glyph)
{
    return glyph.drawing().value_or(GlyphDrawing());
}

}  // namespace

TEST(PaintGlyphTest, EveryCommandToolAndShapeHasInkWithAndWithoutSymbols)
{
    for (const auto& symbols : {PaintGlyph::systemSymbols(), PaintGlyph::noSymbols()}) {
        for (PaintCommand command : qv::allCases<PaintCommand>())
            EXPECT_GT(inkedPixels(PaintGlyph::image(command, 24, symbols).mask(2)), 0)
                << qv::rawString(command).toStdString();
        for (PaintToolKind tool : qv::allCases<PaintToolKind>())
            EXPECT_GT(inkedPixels(PaintGlyph::image(tool, 16, symbols).mask(2)), 0)
                << qv::rawString(tool).toStdString();
    }
    for (ShapeKind shape : qv::allCases<ShapeKind>())
        EXPECT_GT(inkedPixels(PaintGlyph::image(shape, 16).mask(2)), 0) << qv::rawString(shape).toStdString();
}

// On a plain X11 session no platform theme names these icons: every command and tool with a symbol still shows
// the symbol's own drawing, never the placeholder square or the drawn stand-in.
TEST(PaintGlyphTest, EverySymbolShowsWithoutAnIconTheme)
{
    const QString theme = QIcon::themeName();
    const QString fallback = QIcon::fallbackThemeName();
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QStringLiteral("qv-no-such-theme"));
    QIcon::setFallbackThemeName(QStringLiteral("qv-no-such-theme"));
    for (PaintCommand command : qv::allCases<PaintCommand>()) {
        SCOPED_TRACE(qv::rawString(command).toStdString());
        if (!symbolName(command))
            continue;
        const Glyph glyph = PaintGlyph::image(command, 24);
        EXPECT_FALSE(glyph.drawing()) << symbolName(command)->toStdString() << " is not drawn";
        EXPECT_GT(inkedPixels(glyph.mask(2)), 16);
    }
    for (PaintToolKind tool : qv::allCases<PaintToolKind>()) {
        SCOPED_TRACE(qv::rawString(tool).toStdString());
        if (!symbolName(tool))
            continue;
        const Glyph glyph = PaintGlyph::image(tool, 16);
        EXPECT_FALSE(glyph.drawing()) << symbolName(tool)->toStdString() << " is not drawn";
        EXPECT_GT(inkedPixels(glyph.mask(2)), 8);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
}

TEST(PaintGlyphTest, MissingSymbolsFallBackToDrawnGlyphs)
{
    const auto none = PaintGlyph::noSymbols();
    for (PaintCommand command : qv::allCases<PaintCommand>()) {
        if (command == PaintCommand::transparentSelection)
            continue;
        const GlyphDrawing d = drawingOf(PaintGlyph::image(command, 24, none));
        ASSERT_EQ(d.marks.size(), 1) << qv::rawString(command).toStdString();
        EXPECT_FALSE(d.marks[0].filled);
        EXPECT_TRUE(d.marks[0].dashes.isEmpty());
        EXPECT_EQ(d.marks[0].path.boundingRect(), QRectF(2, 2, 20, 20)) << qv::rawString(command).toStdString();
    }

    // The fill tool's bucket is drawn even where the table would have symbols; the rest show a letter.
    for (const auto& symbols : {PaintGlyph::systemSymbols(), none}) {
        const GlyphDrawing bucket = drawingOf(PaintGlyph::image(PaintToolKind::fill, 16, symbols));
        ASSERT_EQ(bucket.marks.size(), 5);
        for (const auto& mark : bucket.marks) {
            EXPECT_FALSE(mark.filled);
            EXPECT_EQ(mark.cap, Qt::RoundCap);
        }
    }
    for (PaintToolKind tool : qv::allCases<PaintToolKind>()) {
        if (tool == PaintToolKind::fill)
            continue;
        const Glyph glyph = PaintGlyph::image(tool, 16, none);
        ASSERT_TRUE(glyph.drawing()) << qv::rawString(tool).toStdString();
        ASSERT_EQ(glyph.drawing()->marks.size(), 1);
        EXPECT_TRUE(glyph.drawing()->marks[0].filled);
        // The letter sits in the middle of its square.
        const QRectF bounds = glyph.drawing()->marks[0].path.boundingRect();
        EXPECT_GT(bounds.left(), 0);
        EXPECT_LT(bounds.right(), 16);
        EXPECT_NEAR(bounds.center().x(), 8, 3) << qv::rawString(tool).toStdString();
    }
}

TEST(PaintGlyphTest, TransparentSelectionIsAlwaysDrawnDashed)
{
    for (const auto& symbols : {PaintGlyph::systemSymbols(), only(QStringLiteral("rectangle.dashed"), 1)}) {
        const Glyph glyph = PaintGlyph::image(PaintCommand::transparentSelection, 24, symbols);
        const GlyphDrawing d = drawingOf(glyph);
        ASSERT_EQ(d.marks.size(), 3);
        EXPECT_EQ(d.marks[0].dashes, QList<qreal>({1.6, 1.6}));
        // Two squares of a third of the inner side meeting at the centre, up-left and down-right (y up).
        EXPECT_EQ(d.marks[1].path.boundingRect(), QRectF(2 + 10.0 / 3, 2 + 10, 20.0 / 3, 20.0 / 3));
        EXPECT_EQ(d.marks[2].path.boundingRect(), QRectF(2 + 10, 2 + 10.0 / 3, 20.0 / 3, 20.0 / 3));
    }
}

TEST(PaintGlyphTest, LineWidthsFollowTheSize)
{
    struct Case {
        qreal size;
        qreal width;
    };
    for (const Case& c : {Case{16, 1.25}, Case{24, 1.875}, Case{8, 1}, Case{12.8, 1}}) {
        EXPECT_DOUBLE_EQ(PaintGlyph::lineWidth(c.size), c.width);
        EXPECT_DOUBLE_EQ(drawingOf(PaintGlyph::image(ShapeKind::heart, c.size)).marks[0].lineWidth, c.width);
        EXPECT_DOUBLE_EQ(
            drawingOf(PaintGlyph::image(PaintCommand::crop, c.size, PaintGlyph::noSymbols())).marks[0].lineWidth,
            c.width);
    }
}

TEST(PaintGlyphTest, SymbolsAreFittedIntoTheirBox)
{
    struct Case {
        qreal factor;
        qreal box;
        qreal shown;
    };
    // 30 measured in 24: floor(2 x 24 x 24 / 30) / 2 = 19, which then fits. One that fits stays as asked.
    for (const Case& c : {Case{1.25, 24, 19}, Case{1, 24, 24}, Case{0.5, 16, 16}, Case{0, 16, 16}}) {
        const Glyph glyph = PaintGlyph::image(PaintCommand::crop, c.box, only(QStringLiteral("crop"), c.factor));
        ASSERT_TRUE(glyph.symbolPointSize()) << c.factor;
        EXPECT_DOUBLE_EQ(*glyph.symbolPointSize(), c.shown) << c.factor;
        EXPECT_EQ(glyph.size(), QSizeF(c.box, c.box));
    }
    // Only the ink counts: the oversized symbol fills its fitted square, centred.
    const QImage mask = PaintGlyph::image(PaintCommand::crop, 24, only(QStringLiteral("crop"), 1.25)).mask();
    EXPECT_EQ(alphaAt(mask, 12, 12), 255);
    EXPECT_EQ(alphaAt(mask, 1, 1), 0);
}

TEST(PaintGlyphTest, ShapeOutlinesStayInsideTheirInset)
{
    for (ShapeKind shape : qv::allCases<ShapeKind>()) {
        const GlyphDrawing d = drawingOf(PaintGlyph::image(shape, 16));
        ASSERT_EQ(d.marks.size(), 1);
        EXPECT_EQ(d.marks[0].join, Qt::MiterJoin);
        const QRectF bounds = d.marks[0].path.boundingRect();
        EXPECT_GE(bounds.left(), 2 - 1e-9) << qv::rawString(shape).toStdString();
        EXPECT_LE(bounds.right(), 14 + 1e-9) << qv::rawString(shape).toStdString();
        EXPECT_GE(bounds.top(), 2 - 1e-9) << qv::rawString(shape).toStdString();
        EXPECT_LE(bounds.bottom(), 14 + 1e-9) << qv::rawString(shape).toStdString();
    }
    // The line runs from the top left down to the bottom right: with y upwards, from (2, 14) to (14, 2).
    const QPainterPath line = drawingOf(PaintGlyph::image(ShapeKind::line, 16)).marks[0].path;
    EXPECT_EQ(line.elementAt(0).x, 2);
    EXPECT_EQ(line.elementAt(0).y, 14);
    EXPECT_EQ(line.elementAt(1).x, 14);
    EXPECT_EQ(line.elementAt(1).y, 2);
    // Painted, its top left pixel is inked and its bottom left is not.
    const QImage mask = PaintGlyph::image(ShapeKind::line, 16).mask();
    EXPECT_GT(alphaAt(mask, 2, 2), 0);
    EXPECT_EQ(alphaAt(mask, 2, 13), 0);
}

TEST(PaintGlyphTest, ChevronPointsDown)
{
    const Glyph chevron = PaintGlyph::chevron();
    EXPECT_EQ(chevron.size(), QSizeF(9, 9));
    const QImage mask = chevron.mask(4);
    // Arms up at the sides, the point low in the middle (image rows run downwards).
    EXPECT_GT(alphaAt(mask, 4 * 2, 4 * 2 + 2), 0);
    EXPECT_GT(alphaAt(mask, 18, 26), 0);
    EXPECT_EQ(alphaAt(mask, 18, 8), 0);
}

TEST(PaintGlyphTest, ThicknessSamples)
{
    struct Case {
        int thickness;
        qreal width;
        QSizeF size;
        QRect bar;
    };
    // An odd bar sits on half points and has soft edges: only its size is checked.
    for (const Case& c : {Case{16, 64, {64, 22}, {4, 3, 56, 16}}, Case{5, 40, {40, 16}, {}},
                          Case{2, 64, {64, 16}, {4, 7, 56, 2}}, Case{30, 64, {64, 36}, {4, 3, 56, 30}}}) {
        const Glyph glyph = PaintGlyph::thicknessSample(c.thickness, c.width);
        EXPECT_EQ(glyph.size(), c.size);
        const QImage mask = glyph.mask();
        const QRect bar = c.bar;
        if (bar.isNull())
            continue;
        EXPECT_EQ(inkedPixels(mask), bar.width() * bar.height()) << c.thickness;
        EXPECT_EQ(alphaAt(mask, bar.left(), bar.top()), 255);
        EXPECT_EQ(alphaAt(mask, bar.right(), bar.bottom()), 255);
        EXPECT_EQ(alphaAt(mask, bar.left() - 1, bar.top()), 0);
        EXPECT_EQ(alphaAt(mask, bar.left(), bar.top() - 1), 0);
    }
}

TEST(PaintGlyphTest, BrushSamplesCountTheirMarks)
{
    struct Case {
        BrushKind kind;
        qsizetype marks;
    };
    for (const Case& c :
         {Case{BrushKind::brush, 1}, Case{BrushKind::calligraphy1, 8}, Case{BrushKind::calligraphy2, 8},
          Case{BrushKind::airbrush, 48}, Case{BrushKind::oil, 11}, Case{BrushKind::crayon, 17},
          Case{BrushKind::marker, 1}, Case{BrushKind::naturalPencil, 39}, Case{BrushKind::watercolor, 1}}) {
        const Glyph glyph = PaintGlyph::brushSample(c.kind, 64);
        EXPECT_EQ(glyph.size(), QSizeF(64, 16));
        EXPECT_EQ(drawingOf(glyph).marks.size(), c.marks) << qv::rawString(c.kind).toStdString();
        EXPECT_GT(inkedPixels(glyph.mask()), 0) << qv::rawString(c.kind).toStdString();
    }
    // Calligraphy strokes lean opposite ways.
    const auto slope = [](BrushKind kind) {
        const QPainterPath path = drawingOf(PaintGlyph::brushSample(kind, 64)).marks[0].path;
        return (path.elementAt(1).y - path.elementAt(0).y) / (path.elementAt(1).x - path.elementAt(0).x);
    };
    EXPECT_NEAR(slope(BrushKind::calligraphy1), 1, 1e-9);
    EXPECT_NEAR(slope(BrushKind::calligraphy2), -1, 1e-9);
    // The translucent brushes stay translucent in the mask.
    EXPECT_NEAR(alphaAt(PaintGlyph::brushSample(BrushKind::marker, 64).mask(), 32, 8), 128, 1);
    EXPECT_NEAR(alphaAt(PaintGlyph::brushSample(BrushKind::watercolor, 64).mask(), 32, 8), 64, 1);
}

TEST(PaintGlyphTest, TipSamplesAreTheEnginesStamp)
{
    for (BrushTip tip : qv::allCases<BrushTip>()) {
        const QImage mask = PaintGlyph::tipSample(tip).mask();
        ASSERT_EQ(mask.size(), QSize(16, 16));
        std::set<std::pair<int, int>> stamped;
        for (const PixelRect& row : BrushStamp::rows(8, 8, 12, tip))
            for (qint64 x = row.x; x < row.maxX(); ++x)
                for (qint64 y = row.y; y < row.maxY(); ++y)
                    stamped.insert({int(x), int(y)});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(alphaAt(mask, x, y), stamped.contains({x, y}) ? 255 : 0)
                    << qv::rawString(tip).toStdString() << " at " << x << "," << y;
    }
}

TEST(PaintGlyphTest, TextureSamples)
{
    struct Case {
        ShapeTexture texture;
        qsizetype marks;
        int centreAlpha;
    };
    // Dot grids over the inner 20 x 12: crayon 10 x 6 keeping n mod 7 >= 3, pencil 14 x 8 dropping every fifth,
    // oil one opaque fill under every third of 8 x 5 white dots.
    for (const Case& c : {Case{ShapeTexture::solid, 1, 255}, Case{ShapeTexture::marker, 1, 128},
                          Case{ShapeTexture::watercolor, 1, 64}, Case{ShapeTexture::oil, 14, 255},
                          Case{ShapeTexture::crayon, 34, -1}, Case{ShapeTexture::naturalPencil, 90, -1}}) {
        const Glyph glyph = PaintGlyph::textureSample(c.texture);
        EXPECT_EQ(glyph.size(), QSizeF(24, 16));
        EXPECT_EQ(drawingOf(glyph).marks.size(), c.marks) << qv::rawString(c.texture).toStdString();
        const QImage mask = glyph.mask();
        EXPECT_EQ(alphaAt(mask, 1, 8), 0);
        if (c.centreAlpha >= 0)
            EXPECT_NEAR(alphaAt(mask, 12, 8), c.centreAlpha, 1) << qv::rawString(c.texture).toStdString();
    }
}

TEST(PaintGlyphTest, IconsPaintAtTheRequestedPixelRatio)
{
    const QIcon icon = PaintGlyph::image(ShapeKind::rectangle, 16).icon();
    EXPECT_EQ(icon.actualSize(QSize(64, 64)), QSize(16, 16));
    const QPixmap doubled = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(doubled.size(), QSize(32, 32));
    // The outline at 2 points from the edge lands 4 device pixels in, tinted, not black.
    const QImage image = doubled.toImage();
    EXPECT_GT(qAlpha(image.pixel(4, 16)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 0);
    const QIcon thickness = PaintGlyph::thicknessSample(5, 40).icon();
    EXPECT_EQ(thickness.actualSize(QSize(100, 100)), QSize(40, 16));
    EXPECT_EQ(thickness.actualSize(QSize(20, 20)), QSize(20, 8));
}
