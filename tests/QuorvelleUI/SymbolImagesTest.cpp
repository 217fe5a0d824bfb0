#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::ui {
namespace {

TEST(SymbolImagesTest, GridSymbolsAlwaysDrawAndUnknownOnesDrawNothing)
{
    for (const char* name : {"macwindow", "arrow.up.left.and.arrow.down.right", "minus", "xmark", "power", "gearshape",
                             "keyboard", "arrow.down.circle", "info.circle", "rectangle.3.group"}) {
        SCOPED_TRACE(name);
        const QString symbol = QString::fromLatin1(name);
        EXPECT_TRUE(SymbolImages::hasBundledImage(symbol));
        EXPECT_FALSE(SymbolImages::themeName(symbol).isEmpty());
        EXPECT_FALSE(SymbolImages::icon(symbol).isNull());
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(SymbolImages::draw(painter, symbol, QPointF(16, 16), 24, Qt::red));
        painter.end();
        int painted = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    ++painted;
                    EXPECT_EQ(qRed(image.pixel(x, y)), qAlpha(image.pixel(x, y))) << "one colour";
                    EXPECT_EQ(qGreen(image.pixel(x, y)), 0);
                }
        EXPECT_GT(painted, 0);
    }
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(SymbolImages::draw(painter, QStringLiteral("no.such.symbol"), QPointF(4, 4), 8, Qt::red));
    EXPECT_TRUE(SymbolImages::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_FALSE(SymbolImages::draw(painter, QStringLiteral("xmark"), QPointF(4, 4), 0, Qt::red));
}

TEST(SystemPaletteTest, EveryColourHasALightAndADarkValue)
{
    for (SystemColor c :
         {SystemColor::label, SystemColor::secondaryLabel, SystemColor::quaternaryLabel, SystemColor::controlAccent,
          SystemColor::controlBackground, SystemColor::separator, SystemColor::windowBackground, SystemColor::green,
          SystemColor::yellow, SystemColor::red, SystemColor::purple, SystemColor::orange}) {
        SCOPED_TRACE(int(c));
        EXPECT_TRUE(SystemPalette::color(c, Appearance::light).isValid());
        EXPECT_TRUE(SystemPalette::color(c, Appearance::dark).isValid());
    }
    EXPECT_LT(SystemPalette::color(SystemColor::label, Appearance::light).lightness(),
              SystemPalette::color(SystemColor::label, Appearance::dark).lightness());
}

}  // namespace
}  // namespace qv::ui
