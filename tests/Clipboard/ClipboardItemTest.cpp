#include <cmath>
#include <limits>

#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include "Clipboard/ClipboardItem.h"

using namespace qv::clipboard;

namespace {

const QDateTime kT0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

ClipboardItem item(ClipboardPayload payload, std::optional<QString> sourceName = std::nullopt, bool pinned = false)
{
    return ClipboardItem(QUuid::createUuid(), std::move(payload), QStringLiteral("org.example.App"),
                         std::move(sourceName), kT0, pinned);
}

payload::Files files(std::initializer_list<const char*> paths)
{
    payload::Files f;
    for (const char* p : paths)
        f.urls.append(QUrl::fromLocalFile(QString::fromUtf8(p)));
    return f;
}

// The byte recipe written out independently of the code under test.
QString recipeKey(char tag, const QList<QByteArray>& components)
{
    QByteArray bytes(1, tag);
    for (const QByteArray& c : components) {
        char length[8];
        qToLittleEndian<qint64>(c.size(), length);
        bytes.append(length, 8).append(c);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

TEST(ClipboardItemTest, ContentKeysFollowTheByteRecipe)
{
    EXPECT_EQ(ClipboardItem::contentKey(payload::Text{QStringLiteral("abc")}),
              QStringLiteral("7e47cb99d8e4af79b92f2b180f4c9324720a2d16aa3b2e4aaed908e654902595"));

    const QByteArray rtf("{\\rtf1 x}");
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    struct Case {
        ClipboardPayload payload;
        QString key;
    };
    const Case cases[] = {
        {payload::Text{QString()}, recipeKey(0, {QByteArray()})},
        {payload::Text{QStringLiteral("ação 🇧🇷")}, recipeKey(0, {QStringLiteral("ação 🇧🇷").toUtf8()})},
        {payload::RichText{rtf, QStringLiteral("x")}, recipeKey(1, {rtf, "x"})},
        {payload::Image{png, {10, 20}}, recipeKey(2, {png})},
        {files({"/tmp/a b.txt", "/home/zé/%41"}),
         recipeKey(3, {"/tmp/a b.txt", QStringLiteral("/home/zé/%41").toUtf8()})},
        {payload::Files{}, recipeKey(3, {})},
        {payload::Oversized{QStringLiteral("abc")}, recipeKey(4, {"abc"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipboardItem::contentKey(c.payload), c.key) << c.payload.index();
        EXPECT_EQ(item(c.payload).contentKey(), c.key);
    }
    // A percent sign in a file URL's text is decoded to the path the recipe hashes.
    EXPECT_EQ(ClipboardItem::contentKey(payload::Files{{QUrl(QStringLiteral("file:///tmp/a%20b.txt"))}}),
              recipeKey(3, {"/tmp/a b.txt"}));
}

// Long texts are keyed a window at a time; the key is still that of the whole text's UTF-8 bytes, also where a
// window's edge falls inside a surrogate pair or on a lone surrogate.
TEST(ClipboardItemTest, TheKeyOfALongTextIsThatOfItsWholeBytes)
{
    const auto recipe = [](char tag, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(QByteArrayView(&tag, 1));
        const qint64 length = qToLittleEndian(qint64(utf8.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
        hash.addData(utf8);
        return QString::fromLatin1(hash.result().toHex());
    };
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString cases[] = {
        QString(65535, QLatin1Char('a')) + pair + QStringLiteral("tail"),
        QString(65536, QChar(0x00E9)) + pair,
        QString(200000, QChar(0x4E2D)) + QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00),
        QString(65535, QLatin1Char('b')) + QChar(0xD83D),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(ClipboardItem::contentKey(payload::Text{text}),
                  recipe(char(ClipboardPayload(payload::Text{}).index()), text));
    }
}

TEST(ClipboardItemTest, WhatTheKeyTellsApart)
{
    const auto key = [](const ClipboardPayload& p) { return ClipboardItem::contentKey(p); };
    const QString abc = QStringLiteral("abc");
    EXPECT_NE(key(payload::Text{abc}), key(payload::Oversized{abc}));
    EXPECT_NE(key(payload::Text{abc}), key(payload::RichText{{}, abc}));
    EXPECT_EQ(key(payload::Image{"same", {1, 2}}), key(payload::Image{"same", {3, 4}}));
    EXPECT_NE(key(files({"/a", "/b"})), key(files({"/b", "/a"})));
    // Lengths keep the split between components: "ab"+"c" is not "a"+"bc".
    EXPECT_NE(key(payload::RichText{"ab", QStringLiteral("c")}), key(payload::RichText{"a", QStringLiteral("bc")}));

    // Source, time and pin never enter it.
    const ClipboardItem a(QUuid::createUuid(), payload::Text{abc}, QStringLiteral("one"), QStringLiteral("One"), kT0,
                          false);
    const ClipboardItem b(QUuid::createUuid(), payload::Text{abc}, std::nullopt, std::nullopt, kT0.addDays(1), true);
    EXPECT_EQ(a.contentKey(), b.contentKey());
}

TEST(ClipboardItemTest, RowPreviews)
{
    struct Case {
        ClipboardPayload payload;
        QString preview;
    };
    const Case cases[] = {
        {payload::Text{QStringLiteral("  a  \t b\n\n c ")}, QStringLiteral("a b c")},
        {payload::Text{QStringLiteral(" \n \r\n ")}, QString()},
        {payload::Text{QString(200, QLatin1Char('q'))}, QString(200, QLatin1Char('q'))},
        {payload::Text{QString(201, QLatin1Char('q'))}, QString(200, QLatin1Char('q')) + QStringLiteral("…")},
        {payload::RichText{"{\\rtf1}", QStringLiteral("plain\tform")}, QStringLiteral("plain form")},
        {payload::Oversized{QStringLiteral("too\nlarge")}, QStringLiteral("too large")},
        {payload::Image{{}, {0, 0}}, QStringLiteral("0×0")},
        {payload::Image{{}, {1920.0, 1080.5}}, QStringLiteral("1920×1081")},
        {payload::Image{{}, {-2.5, 0.49}}, QStringLiteral("-3×0")},
        {payload::Image{{}, {std::nan(""), 5}}, QStringLiteral("0×0")},
        {payload::Image{{}, {std::numeric_limits<double>::infinity(), 1e300}}, QStringLiteral("0×0")},
        {payload::Image{{}, {0x1p63, 5}}, QStringLiteral("0×0")},
        {payload::Image{{}, {-0x1p63, 0x1p62}}, QStringLiteral("-9223372036854775808×4611686018427387904")},
        {payload::Files{}, QString()},
        {files({"/home/u/Report final.pdf"}), QStringLiteral("Report final.pdf")},
        {files({"/home/u/Folder/"}), QStringLiteral("Folder")},
        {files({"/a/one.txt", "/a/two.txt", "/a/three.txt"}), QStringLiteral("clipboard.item.moreFiles")},
    };
    for (const Case& c : cases) {
        const ClipboardItem i = item(c.payload);
        if (c.preview == u"clipboard.item.moreFiles")
            EXPECT_TRUE(i.rowPreview().contains(QStringLiteral("one.txt")) && i.rowPreview().contains(u'2'))
                << i.rowPreview().toStdString();
        else
            EXPECT_EQ(i.rowPreview(), c.preview) << c.payload.index();
    }
}

TEST(ClipboardItemTest, KindsAndAnswers)
{
    struct Case {
        ClipboardPayload payload;
        ItemKind kind;
        bool pastable;
        bool plainForm;
        qint64 bytes;
    };
    const Case cases[] = {
        {payload::Text{QStringLiteral("ação")}, ItemKind::text, true, true, 8},
        {payload::Text{QStringLiteral(" https://example.com/x ")}, ItemKind::url, true, true, 46},
        {payload::RichText{"12345", QStringLiteral("https://a.example")}, ItemKind::url, true, true, 39},
        {payload::RichText{"12345", QStringLiteral("hello")}, ItemKind::text, true, true, 15},
        {payload::Image{QByteArray(1000, 'x'), {0, 0}}, ItemKind::image, true, false, 1000},
        {files({"/tmp/é", "/x"}), ItemKind::files, true, true, 16},
        {payload::Files{}, ItemKind::files, true, true, 0},
        {payload::Oversized{QStringLiteral("big")}, ItemKind::oversized, false, true, 0},
    };
    for (const Case& c : cases) {
        const ClipboardItem i = item(c.payload);
        EXPECT_EQ(i.kind(), c.kind) << c.payload.index();
        EXPECT_EQ(i.isPastable(), c.pastable) << c.payload.index();
        EXPECT_EQ(i.hasPlainTextForm(), c.plainForm) << c.payload.index();
        EXPECT_EQ(i.byteSize(), c.bytes) << c.payload.index();
    }
}

// Texts are held as UTF-16: that is what they cost, whatever their UTF-8 length.
TEST(ClipboardItemTest, TextSizesAreWhatTheirTextsHold)
{
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("ação ß"),
        QStringLiteral("€ 한국"),
        QStringLiteral("👩‍👩‍👧 🇧🇷"),
        QString(QChar(0xD800)) + QStringLiteral("x"),
        QStringLiteral("x") + QChar(0xDC00),
        QString(QChar(0xD83D)),
    };
    for (const QString& t : texts) {
        EXPECT_EQ(item(payload::Text{t}).byteSize(), 2 * t.size()) << t.size();
        EXPECT_EQ(item(payload::RichText{"12", t}).byteSize(), 2 + 2 * t.size()) << t.size();
    }
}

// An item holds what it counts: a value built with room to spare (appended to, as a reader may build it) is kept at
// its length, and so are the previews every item keeps.
TEST(ClipboardItemTest, AnItemHoldsNoRoomBeyondWhatItCounts)
{
    const auto roomy = [] {
        QString text = QStringLiteral("000000000042");
        text.append(QString(10'228, u'x'));
        return text;
    };
    const auto roomyBytes = [] {
        QByteArray bytes("{\\rtf1 ");
        bytes.append(QByteArray(5000, 'r'));
        return bytes;
    };
    ASSERT_GT(roomy().capacity(), roomy().size()) << "the fixture has room to spare";
    ASSERT_GT(roomyBytes().capacity(), roomyBytes().size());
    const ClipboardPayload cases[] = {
        payload::Text{roomy()},
        payload::RichText{roomyBytes(), roomy()},
        payload::Image{roomyBytes(), {1, 1}},
    };
    for (const ClipboardPayload& payload : cases) {
        SCOPED_TRACE(payload.index());
        const ClipboardItem i = item(payload);
        if (const auto* t = std::get_if<payload::Text>(&i.payload()))
            EXPECT_EQ(t->text.capacity(), t->text.size());
        if (const auto* r = std::get_if<payload::RichText>(&i.payload())) {
            EXPECT_EQ(r->rtf.capacity(), r->rtf.size());
            EXPECT_EQ(r->plain.capacity(), r->plain.size());
        }
        if (const auto* image = std::get_if<payload::Image>(&i.payload()))
            EXPECT_EQ(image->bytes.capacity(), image->bytes.size());
        EXPECT_EQ(i.rowPreview().capacity(), i.rowPreview().size());
        EXPECT_EQ(i.searchableText().capacity(), i.searchableText().size());
        EXPECT_EQ(i.payload(), payload) << "the same content";
    }
}

TEST(ClipboardItemTest, FullDescription)
{
    EXPECT_FALSE(item(payload::Files{}).fullDescription());
    EXPECT_FALSE(item(files({"/a/one"})).fullDescription());
    EXPECT_EQ(item(files({"/a/one", "/b/two words"})).fullDescription(), QStringLiteral("one\ntwo words"));
    EXPECT_FALSE(item(payload::Text{QStringLiteral("a")}).fullDescription());
}

TEST(ClipboardItemTest, SearchText)
{
    EXPECT_EQ(item(payload::Text{QStringLiteral("ÁRVORE")}, QStringLiteral("Éditeur")).searchableText(),
              QStringLiteral("arvore\nediteur"));
    EXPECT_EQ(item(payload::Text{QStringLiteral("ÁRVORE")}, QString()).searchableText(), QStringLiteral("arvore"));
    EXPECT_EQ(item(payload::Text{QStringLiteral("ÁRVORE")}).searchableText(), QStringLiteral("arvore"));
    // Only the first 500 characters of the collapsed text are searchable.
    const QString longText = QString(500, QLatin1Char('a')) + QStringLiteral("needle");
    EXPECT_EQ(item(payload::Text{longText}).searchableText(), QString(500, QLatin1Char('a')) + QStringLiteral("…"));
}

TEST(ClipboardItemTest, Placeholder)
{
    const ClipboardItem original(QUuid::createUuid(), payload::Image{"bytes", {4, 4}}, QStringLiteral("org.x"),
                                 QStringLiteral("Viewer"), kT0, true);
    const ClipboardItem p = original.oversized(QStringLiteral("5 KB excede o limite de 1 KB"));
    EXPECT_EQ(p.contentKey(), QStringLiteral("oversized:") + original.contentKey());
    EXPECT_EQ(p.contentKey().size(), 74);
    EXPECT_EQ(p.id(), original.id());
    EXPECT_TRUE(p.isPinned());
    EXPECT_EQ(p.sourceBundleID(), original.sourceBundleID());
    EXPECT_EQ(p.sourceName(), original.sourceName());
    EXPECT_EQ(p.capturedAt(), original.capturedAt());
    EXPECT_EQ(p.byteSize(), 0);
    EXPECT_FALSE(p.isPastable());
    EXPECT_EQ(p.kind(), ItemKind::oversized);
    EXPECT_EQ(p.rowPreview(), QStringLiteral("5 KB excede o limite de 1 KB"));
    EXPECT_EQ(p.searchableText(), QStringLiteral("5 kb excede o limite de 1 kb\nviewer"));
}

TEST(ClipboardItemTest, Merging)
{
    const auto text = [](const char* s) { return item(payload::Text{QString::fromUtf8(s)}); };
    const QDateTime now = kT0.addSecs(60);

    const auto three =
        ClipboardItem::merged({text("a"), item(payload::RichText{"r", QStringLiteral("b")}), text("c")}, now);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->payload(), ClipboardPayload(payload::Text{QStringLiteral("a\nb\nc")}));
    EXPECT_FALSE(three->sourceBundleID());
    EXPECT_FALSE(three->sourceName());
    EXPECT_EQ(three->capturedAt(), now);
    EXPECT_FALSE(three->isPinned());
    EXPECT_EQ(three->contentKey(), ClipboardItem::contentKey(payload::Text{QStringLiteral("a\nb\nc")}));

    const auto urls = ClipboardItem::merged({item(files({"/a", "/b"})), item(files({"/a"}))}, now);
    ASSERT_TRUE(urls);
    EXPECT_EQ(urls->payload(), ClipboardPayload(files({"/a", "/b", "/a"})));

    EXPECT_FALSE(ClipboardItem::merged({text("a"), item(files({"/a"}))}, now));
    EXPECT_FALSE(ClipboardItem::merged({text("a"), item(payload::Image{"i", {1, 1}})}, now));
    EXPECT_FALSE(ClipboardItem::merged({text("a"), item(payload::Oversized{QStringLiteral("r")})}, now));
    EXPECT_FALSE(ClipboardItem::merged({item(payload::Files{}), item(payload::Files{})}, now));
    EXPECT_FALSE(ClipboardItem::merged({}, now));

    const ClipboardItem pinned = item(payload::Image{"i", {1, 1}}, std::nullopt, true);
    EXPECT_EQ(ClipboardItem::merged({pinned}, now), pinned);
    // Two merges of the same selection are new items each time.
    EXPECT_NE(ClipboardItem::merged({text("a"), text("b")}, now)->id(),
              ClipboardItem::merged({text("a"), text("b")}, now)->id());
}

TEST(ClipboardItemTest, LooksLikeURL)
{
    const QString longHost = QStringLiteral("http://example.com/") + QString(2048 - 19, QLatin1Char('a'));
    struct Case {
        QString text;
        bool url;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.com"), true},
        {QStringLiteral("  https://example.com/path?q=1 \n"), true},
        {QStringLiteral("HTTPS://EXAMPLE.COM"), true},
        {QStringLiteral("http://localhost"), false},
        {QStringLiteral("http://localhost:8080"), false},
        {QStringLiteral("example.com"), false},
        {QStringLiteral("ftp://example.com"), false},
        {QStringLiteral("https://example.com/a b"), false},
        {QStringLiteral("https://example.com/a\u00A0b"), false},
        {QString(), false},
        {QStringLiteral(" \n "), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("https://exa mple.com"), false},
        {longHost, true},
        {longHost + QLatin1Char('a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipboardItem::looksLikeURL(c.text), c.url) << c.text.left(60).toStdString();
    // Characters, not code units: 2048 two-unit characters still count as 2048.
    QString wide = QStringLiteral("http://example.com/");
    while (wide.size() < 19 + 2 * (2048 - 19))
        wide += QStringLiteral("😀");
    EXPECT_TRUE(ClipboardItem::looksLikeURL(wide));
}
