// A file's name as the paint window shows it: in one line, its undecodable bytes visible, and kept from Qt's
// reading of "[*]" in titles and "&" in menu items.
#include <gtest/gtest.h>

#include "PaintApp/ShownFileName.h"
#include "Platform/FileNameCodec.h"

namespace qv::paintapp {
namespace {

struct Case {
    const char* name;
    QByteArray bytes;
    QString text;
    QString title;
    QString menuItem;
};

TEST(ShownFileName, OneLineAndEscapedWhereQtReadsMarks)
{
    const QString replacement(QChar(0xFFFD));
    const QString lineFeed(QChar(0x240A));
    const QString tab(QChar(0x2409));
    const Case cases[] = {
        {"plain", "foto.png", QStringLiteral("foto.png"), QStringLiteral("foto.png"), QStringLiteral("foto.png")},
        {"accented", "ma\xc3\xa7\xc3\xa3.png", QString::fromUtf8("maçã.png"), QString::fromUtf8("maçã.png"),
         QString::fromUtf8("maçã.png")},
        {"byte and line feed", "a\xe9\nb.png", QStringLiteral("a") + replacement + lineFeed + QStringLiteral("b.png"),
         QStringLiteral("a") + replacement + lineFeed + QStringLiteral("b.png"),
         QStringLiteral("a") + replacement + lineFeed + QStringLiteral("b.png")},
        {"tab", "a\tb.png", QStringLiteral("a") + tab + QStringLiteral("b.png"),
         QStringLiteral("a") + tab + QStringLiteral("b.png"), QStringLiteral("a") + tab + QStringLiteral("b.png")},
        {"ampersand", "Tom & Jerry.png", QStringLiteral("Tom & Jerry.png"), QStringLiteral("Tom & Jerry.png"),
         QStringLiteral("Tom && Jerry.png")},
        {"edited mark", "a[*]b.png", QStringLiteral("a[*]b.png"), QStringLiteral("a[*][*]b.png"),
         QStringLiteral("a[*]b.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = FileNameCodec::decode(c.bytes);
        EXPECT_EQ(ShownFileName::text(name), c.text);
        EXPECT_EQ(ShownFileName::title(name), c.title);
        EXPECT_EQ(ShownFileName::menuItem(name), c.menuItem);
    }
}

}  // namespace
}  // namespace qv::paintapp
