#include <gtest/gtest.h>

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>

// Names and texts show a control character as its picture (U+2400 + code, U+2421 for delete, U+2424 for a line
// separator). DejaVu, the suite's fonts, has none of them: without a fallback font they were drawn as empty boxes.
TEST(ControlPicturesFontTest, EveryPictureIsDrawnFromAnInstalledFont)
{
    QString pictures;
    for (char16_t code = 0x2400; code <= 0x2420; ++code)
        pictures.append(QChar(code));
    pictures.append(QChar(char16_t(0x2421)));
    pictures.append(QChar(char16_t(0x2424)));

    QTextLayout layout(pictures, QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype drawn = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            EXPECT_NE(glyphs[i], 0u) << "a picture falls to the missing glyph in " << qPrintable(run.rawFont().familyName());
            ++drawn;
        }
    }
    EXPECT_EQ(drawn, pictures.size());
}
