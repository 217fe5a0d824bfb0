#include <random>

#include <QChar>

#include <gtest/gtest.h>

#include "Clipboard/ClipboardText.h"
#include "Clipboard/StreamedText.h"

#include "QuorvelleCore/Foundation/CharacterBoundaries.h"

namespace text = qv::clipboard::text;

namespace {

// The rule without a window: collapse everything, then cut.
QString wholePreview(const QString& s, qsizetype limit)
{
    const QString line = text::collapsed(s);
    const qv::CharacterBoundaries characters(line);
    const qsizetype end = characters.advance(0, limit);
    return end >= line.size() ? line : QString(line.first(end) + QStringLiteral("…"));
}

}  // namespace

TEST(ClipboardTextTest, WhitespaceIsTheListedSetOverAllCodePoints)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const auto category = QChar::category(c);
        const bool listed = category == QChar::Separator_Space || category == QChar::Separator_Line
                            || category == QChar::Separator_Paragraph || c == 0x09 || (c >= 0x0A && c <= 0x0D)
                            || c == 0x85;
        ASSERT_EQ(text::isWhitespace(c), listed) << std::hex << quint32(c);
    }
    // Spot checks that the categories above hold what the list means.
    for (char32_t c : {U' ', U'\u00A0', U'\u2003', U'\u3000', U'\u2028', U'\u2029', U'\u0085', U'\t', U'\v', U'\f'})
        EXPECT_TRUE(text::isWhitespace(c)) << std::hex << quint32(c);
    for (char32_t c : {U'a', U'\u200B', U'\u180E', U'\u0000', U'\u001F', U'\uFEFF'})
        EXPECT_FALSE(text::isWhitespace(c)) << std::hex << quint32(c);
}

TEST(ClipboardTextTest, CollapseAndTrim)
{
    struct Case {
        QString in, collapsed, trimmed;
    };
    const Case cases[] = {
        {QStringLiteral("  a \t\n b  \r\n c "), QStringLiteral("a b c"), QStringLiteral("a \t\n b  \r\n c")},
        {QStringLiteral(" \n\t \u2028 "), QString(), QString()},
        {QString(), QString(), QString()},
        {QStringLiteral("a\u00A0\u3000b\u0085"), QStringLiteral("a b"), QStringLiteral("a\u00A0\u3000b")},
        {QStringLiteral("x\u200By"), QStringLiteral("x\u200By"), QStringLiteral("x\u200By")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::collapsed(c.in), c.collapsed) << c.in.toStdString();
        EXPECT_EQ(text::trimmed(c.in), c.trimmed) << c.in.toStdString();
    }
}

TEST(ClipboardTextTest, PreviewLimits)
{
    const QString two100(200, QLatin1Char('x'));
    EXPECT_EQ(text::preview(two100, 200), two100);
    EXPECT_EQ(text::preview(QString(two100 + QLatin1Char('y')), 200), QString(two100 + QStringLiteral("…")));
    // Limits count characters, not code units: 200 flags are 800 units.
    QString flags;
    for (int i = 0; i < 201; ++i)
        flags += QStringLiteral("🇧🇷");
    EXPECT_EQ(text::preview(flags, 200), QString(flags.first(800) + QStringLiteral("…")));
    EXPECT_EQ(text::preview(flags.first(800), 200), flags.first(800));
    // Whitespace around the cut does not count.
    EXPECT_EQ(text::preview(QString(QStringLiteral("  ") + two100 + QStringLiteral("\n\n ")), 200), two100);
}

TEST(ClipboardTextTest, PreviewOfAMultiMegabyteLineUsesALeadingWindow)
{
    const QString line(5'000'000, QLatin1Char('z'));
    EXPECT_EQ(text::preview(line, 200), QString(QString(200, QLatin1Char('z')) + QStringLiteral("…")));
    // Mostly whitespace: the window grows until enough characters survive the collapse.
    const QString sparse = QString(3'000'000, QLatin1Char(' ')) + QStringLiteral("a b");
    EXPECT_EQ(text::preview(sparse, 200), QStringLiteral("a b"));
}

TEST(ClipboardTextTest, WindowedPreviewEqualsTheCollapseOfTheWholeText)
{
    // Pieces that interact across a cut: combining marks after blanks, joined emoji, flags, CR LF.
    const QStringList pieces{
        QStringLiteral("a"),
        QStringLiteral(" "),
        QStringLiteral("\t"),
        QStringLiteral("\r\n"),
        QStringLiteral("\u0301"),
        QStringLiteral("\u00A0"),
        QStringLiteral("👩‍👩‍👧"),
        QStringLiteral("🇧🇷"),
        QStringLiteral("👍🏽"),
        QStringLiteral("\u2028"),
        QStringLiteral("é"),
        QStringLiteral("\u200D"),
        QStringLiteral("ক্ষ"),
        QStringLiteral("\u0085"),
    };
    std::mt19937 random(20261214);
    for (int round = 0; round < 400; ++round) {
        const qsizetype limit = 1 + random() % 40;
        const int count = int(random() % (6 * limit + 20));
        QString s;
        for (int i = 0; i < count; ++i)
            s += pieces[random() % pieces.size()];
        ASSERT_EQ(text::preview(s, limit), wholePreview(s, limit)) << "limit " << limit << " text " << s.toStdString();
    }
}

// A capture decodes a text as its pieces arrive, cut anywhere by the owner's chunks: the text is the one its whole
// bytes decode to, a sequence cut at the very end included.
TEST(ClipboardTextTest, ATextDecodedInPiecesIsTheWholeBytesDecoded)
{
    using qv::clipboard::StreamedText;
    const QByteArray cases[] = {
        QByteArray("plain ascii text"),
        QByteArray("caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80!"),
        QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x98\x81"),
        QByteArray("ends cut \xE4\xB8"),
        QByteArray("bad \xFF\xFE bytes \xC3 then \x80 loose"),
    };
    for (const QByteArray& bytes : cases) {
        for (qsizetype piece = 1; piece <= 5; ++piece) {
            SCOPED_TRACE(bytes.toHex().toStdString() + " in pieces of " + std::to_string(piece));
            StreamedText text(StreamedText::Encoding::utf8, 1 << 20);
            text.expect(bytes.size());
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                ASSERT_TRUE(text.take(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at))));
            EXPECT_EQ(text.finish(), QString::fromUtf8(bytes));
        }
    }
    StreamedText latin(StreamedText::Encoding::latin1, 1 << 20);
    ASSERT_TRUE(latin.take("caf\xE9"));
    EXPECT_EQ(latin.finish(), QStringLiteral("café"));
}

// What the text holds is bounded by the cap in UTF-16 bytes, room made for an announced size included.
TEST(ClipboardTextTest, AStreamedTextStopsPastItsCapInHeldBytes)
{
    using qv::clipboard::StreamedText;
    StreamedText text(StreamedText::Encoding::utf8, 100);
    text.expect(1'000'000);
    EXPECT_LE(text.heldBytes(), 100 + 16) << "the announced size is not trusted past the cap";
    EXPECT_TRUE(text.take(QByteArray(50, 'a')));
    EXPECT_FALSE(text.take(QByteArray(1, 'b'))) << "51 units hold 102 bytes";
}
