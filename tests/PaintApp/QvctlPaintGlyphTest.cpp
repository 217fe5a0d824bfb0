#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "../PaintCore/QvctlPaintRunner.h"
#include "QvTestPaths.h"

namespace {

using Outcome = qv::paint::test::QvctlOutcome;

Outcome glyph(const QStringList& args)
{
    return qv::paint::test::runQvctlPaint(QStringList{QStringLiteral("glyph")} + args);
}

}  // namespace

TEST(QvctlPaintGlyphTest, WritesTheMaskOfEachKind)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("glyph.png"));
    struct Case {
        QStringList args;
        QSize pixels;
        QString kind;
    };
    const Case cases[] = {
        {{"command", "crop", "--size", "24", "--no-symbols"}, {24, 24}, "drawn 1"},
        {{"command", "transparentSelection", "--size", "16", "--scale", "2"}, {32, 32}, "drawn 3"},
        {{"tool", "fill", "--size", "16"}, {16, 16}, "drawn 5"},
        {{"shape", "heart", "--size", "16"}, {16, 16}, "drawn 1"},
        {{"thickness", "16", "--width", "64"}, {64, 22}, "drawn 1"},
        {{"brush", "airbrush"}, {64, 16}, "drawn 48"},
        {{"tip", "round"}, {16, 16}, QString()},
        {{"texture", "crayon"}, {24, 16}, "drawn 34"},
    };
    for (const Case& c : cases) {
        const Outcome o = glyph(c.args + QStringList{QStringLiteral("--out"), out});
        ASSERT_EQ(o.exitCode, 0) << c.args.join(QLatin1Char(' ')).toStdString();
        ASSERT_GE(o.out.size(), 3);
        EXPECT_EQ(o.out[0], QStringLiteral("size %1x%2").arg(c.pixels.width()).arg(c.pixels.height()));
        if (!c.kind.isEmpty())
            EXPECT_EQ(o.out[1], c.kind);
        const QImage image(out);
        EXPECT_EQ(image.size(), c.pixels);
        EXPECT_NE(o.out[2], QStringLiteral("inked 0"));
    }
}

TEST(QvctlPaintGlyphTest, RefusesBadArguments)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("glyph.png"));
    for (const QStringList& args :
         {QStringList{"command", "crop", "--out", out}, QStringList{"command", "nothing", "--size", "16", "--out", out},
          QStringList{"thickness", "0", "--out", out}, QStringList{"thickness", "2.5", "--out", out},
          QStringList{"shape", "heart", "--size", "1e9", "--out", out},
          QStringList{"brush", "oil", "--width", "-3", "--out", out},
          QStringList{"brush", "oil", "--scale", "nan", "--out", out}, QStringList{"brush", "oil"}}) {
        EXPECT_EQ(glyph(args).exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}
