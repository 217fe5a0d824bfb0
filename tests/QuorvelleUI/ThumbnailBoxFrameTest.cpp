#include <algorithm>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "QuorvelleUI/ElidedTextCache.h"
#include "QuorvelleUI/ThumbnailBoxFrame.h"

namespace qv::ui {
namespace {

/// A background with every channel changing, so that a part blended wrongly shows.
QImage backdrop(QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256, 255));
    image.setDevicePixelRatio(ratio);
    return image;
}

enum class Way { direct, kept };

QImage painted(ThumbnailBoxFrame& frame, Way way, const QRectF& box, qreal ratio, const QTransform& world = {})
{
    QImage image = backdrop(QSize(260, 180), ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(world);
    if (way == Way::direct) {
        ThumbnailBoxFrame::drawUnderDirectly(painter, box);
        ThumbnailBoxFrame::drawOverDirectly(painter, box);
    } else {
        frame.drawUnder(painter, box);
        frame.drawOver(painter, box);
    }
    return image;
}

/// The largest difference of one channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
        }
    }
    return largest;
}

// The kept images give the pixels the shapes give, within two levels of 255 (the rounding of blending the four
// shapes once, as one image, instead of one by one):
// at whole and fractional places, on plain and doubled pixel ratios, the first time and from the kept image.
TEST(ThumbnailBoxFrameTest, KeptFrameGivesThePixelsOfTheShapes)
{
    struct Case {
        QRectF box;
        qreal ratio;
    };
    const Case cases[] = {
        {QRectF(20, 30, 188, 104), 1},  {QRectF(20.5, 30.25, 188, 104), 1},
        {QRectF(7.3, 11.7, 40, 30), 1}, {QRectF(20.5, 30.25, 188, 104), 2},
        {QRectF(3, 3, 1, 1), 1},        {QRectF(31.75, 9.5, 120, 67), 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x() << "," << c.box.y() << " " << c.box.width() << "x"
                                        << c.box.height() << " @" << c.ratio);
        ThumbnailBoxFrame frame;
        const QImage direct = painted(frame, Way::direct, c.box, c.ratio);
        const QImage first = painted(frame, Way::kept, c.box, c.ratio);
        EXPECT_EQ(frame.keptImages(), 2);
        const QImage again = painted(frame, Way::kept, c.box, c.ratio);
        EXPECT_EQ(frame.keptImages(), 2);
        EXPECT_LE(largestDifference(direct, first), 2);
        EXPECT_EQ(first, again);
    }
}

// A box whole device pixels away from an earlier one of its size takes the earlier images; a box at another
// place within the pixel, of another size or on another scale draws its own.
TEST(ThumbnailBoxFrameTest, WholePixelsApartShareTheKeptImages)
{
    ThumbnailBoxFrame frame;
    (void)painted(frame, Way::kept, QRectF(10.5, 10.25, 100, 60), 1);
    ASSERT_EQ(frame.keptImages(), 2);
    const QRectF moved(43.5, 71.25, 100, 60);
    const QImage shared = painted(frame, Way::kept, moved, 1);
    EXPECT_EQ(frame.keptImages(), 2);
    ThumbnailBoxFrame fresh;
    EXPECT_LE(largestDifference(shared, painted(fresh, Way::direct, moved, 1)), 2);

    (void)painted(frame, Way::kept, QRectF(43.25, 71.25, 100, 60), 1);
    EXPECT_EQ(frame.keptImages(), 4);
    (void)painted(frame, Way::kept, QRectF(43.5, 71.25, 101, 60), 1);
    EXPECT_EQ(frame.keptImages(), 6);
    (void)painted(frame, Way::kept, QRectF(43.5, 71.25, 100, 60), 2);
    EXPECT_EQ(frame.keptImages(), 8);
}

// A painter the copy cannot stand for gets the shapes themselves, the very same pixels, and nothing is kept.
TEST(ThumbnailBoxFrameTest, RotatedOrTranslucentPainterGetsTheShapes)
{
    QTransform rotated;
    rotated.rotate(7);
    ThumbnailBoxFrame frame;
    const QRectF box(40.5, 20.25, 100, 60);
    EXPECT_EQ(painted(frame, Way::kept, box, 1, rotated), painted(frame, Way::direct, box, 1, rotated));
    EXPECT_EQ(frame.keptImages(), 0);

    auto translucent = [&box](ThumbnailBoxFrame& f, Way way) {
        QImage image = backdrop(QSize(200, 120), 1);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.5);
        way == Way::direct ? ThumbnailBoxFrame::drawUnderDirectly(painter, box) : f.drawUnder(painter, box);
        return image;
    };
    EXPECT_EQ(translucent(frame, Way::kept), translucent(frame, Way::direct));
    EXPECT_EQ(frame.keptImages(), 0);
}

// The kept elision is the metrics' own, for each text, font and width, asked once or again.
TEST(ElidedTextCacheTest, GivesTheMetricsElision)
{
    QFont bold = QGuiApplication::font();
    bold.setPixelSize(12);
    bold.setWeight(QFont::DemiBold);
    QFont small = QGuiApplication::font();
    small.setPixelSize(11);
    const QString texts[] = {QStringLiteral("Document 7 — a long window title that is shortened"),
                             QStringLiteral("Relatório anual (versão final) — Planilha"), QStringLiteral("x"),
                             QString()};
    const qreal widths[] = {0, 20, 120.5, 400};
    ElidedTextCache cache;
    for (int round = 0; round < 2; ++round) {
        for (const QString& text : texts) {
            for (const QFont& font : {bold, small}) {
                for (const qreal width : widths) {
                    EXPECT_EQ(cache.elided(text, font, width),
                              QFontMetricsF(font).elidedText(text, Qt::ElideRight, width))
                        << qPrintable(text) << " " << width << " " << font.pixelSize();
                }
            }
        }
    }
}

}  // namespace
}  // namespace qv::ui
