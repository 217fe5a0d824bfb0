#include <random>

#include <gtest/gtest.h>

#include "NotesCore/EncodingDetector.h"
#include "NotesCore/EncodingScan.h"
#include "NotesCore/SaveEncodingOption.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/Windows1252.h"

using namespace qv;
using namespace qv::notes;
using namespace std::literals;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QString u16(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));  // keeps a leading U+FEFF
}

}  // namespace

TEST(EncodingDetectorTest, EnumTablesKeepTheirOrderAndRawValues)
{
    EXPECT_EQ(allCases<TextEncoding>(), (std::array{TextEncoding::utf8, TextEncoding::utf16LE, TextEncoding::utf16BE,
                                                    TextEncoding::isoLatin1, TextEncoding::windows1252}));
    EXPECT_EQ(allCases<LineEnding>(), (std::array{LineEnding::lf, LineEnding::crlf, LineEnding::cr}));
    EXPECT_EQ(rawString(TextEncoding::utf16LE), QStringLiteral("utf16LE"));
    EXPECT_EQ(enumFromString<TextEncoding>(u"windows1252"), TextEncoding::windows1252);
    EXPECT_EQ(enumFromString<TextEncoding>(u"UTF8"), std::nullopt);
    EXPECT_EQ(enumFromString<LineEnding>(u"crlf"), LineEnding::crlf);
    EXPECT_EQ(enumFromString<LineEnding>(u"CRLF"), std::nullopt);
    EXPECT_EQ(json::encode(LineEnding::cr), QJsonValue(QStringLiteral("cr")));

    EXPECT_EQ(byteOrderMark(TextEncoding::utf8), bytes({0xEF, 0xBB, 0xBF}));
    EXPECT_EQ(byteOrderMark(TextEncoding::utf16LE), bytes({0xFF, 0xFE}));
    EXPECT_EQ(byteOrderMark(TextEncoding::utf16BE), bytes({0xFE, 0xFF}));
    EXPECT_EQ(byteOrderMark(TextEncoding::isoLatin1), std::nullopt);
    EXPECT_EQ(byteOrderMark(TextEncoding::windows1252), std::nullopt);
    EXPECT_EQ(endingString(LineEnding::lf), QStringLiteral("\n"));
    EXPECT_EQ(endingString(LineEnding::crlf), QStringLiteral("\r\n"));
    EXPECT_EQ(endingString(LineEnding::cr), QStringLiteral("\r"));
}

TEST(EncodingDetectorTest, SaveEncodingOptions)
{
    struct Row {
        SaveEncodingOption option;
        const char* raw;
        TextEncoding encoding;
        bool bom;
    };
    const Row rows[] = {
        {SaveEncodingOption::utf8, "utf8", TextEncoding::utf8, false},
        {SaveEncodingOption::utf8BOM, "utf8BOM", TextEncoding::utf8, true},
        {SaveEncodingOption::utf16LE, "utf16LE", TextEncoding::utf16LE, true},
        {SaveEncodingOption::utf16BE, "utf16BE", TextEncoding::utf16BE, true},
        {SaveEncodingOption::windows1252, "windows1252", TextEncoding::windows1252, false},
    };
    ASSERT_EQ(allCases<SaveEncodingOption>().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(allCases<SaveEncodingOption>()[i], r.option);
        EXPECT_EQ(rawString(r.option), QString::fromLatin1(r.raw));
        EXPECT_EQ(encoding(r.option), r.encoding);
        EXPECT_EQ(hasBOM(r.option), r.bom);
        EXPECT_EQ(localizationKey(r.option), QStringLiteral("notes.saveEncoding.") + QString::fromLatin1(r.raw));
    }

    struct Match {
        TextEncoding encoding;
        bool bom;
        SaveEncodingOption expected;
    };
    const Match matches[] = {
        {TextEncoding::utf8, false, SaveEncodingOption::utf8},
        {TextEncoding::utf8, true, SaveEncodingOption::utf8BOM},
        {TextEncoding::utf16LE, false, SaveEncodingOption::utf16LE},
        {TextEncoding::utf16BE, false, SaveEncodingOption::utf16BE},
        {TextEncoding::utf16BE, true, SaveEncodingOption::utf16BE},
        {TextEncoding::isoLatin1, false, SaveEncodingOption::windows1252},
        {TextEncoding::isoLatin1, true, SaveEncodingOption::windows1252},
        {TextEncoding::windows1252, false, SaveEncodingOption::windows1252},
    };
    for (const auto& m : matches) {
        SCOPED_TRACE(rawString(m.encoding).toStdString() + (m.bom ? " bom" : ""));
        EXPECT_EQ(matchingSaveEncoding(m.encoding, m.bom), m.expected);
    }
}

// The whole table, both ways: standard windows-1252 with the five unassigned bytes as C1 controls.
TEST(EncodingDetectorTest, Windows1252ByteForByte)
{
    const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QByteArray all;
    QString expected;
    for (int b = 0; b < 256; ++b) {
        const char16_t scalar = (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : char16_t(b);
        SCOPED_TRACE(b);
        EXPECT_EQ(Windows1252::scalars()[b], scalar);
        EXPECT_EQ(Windows1252::byte(scalar), std::optional<unsigned char>(b));
        EXPECT_EQ(Windows1252::isUnassigned(b), b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
        // Each byte alone after an invalid-UTF-8 lead: the later bytes must decode through the table too.
        all.append(char(b));
        expected.append(QChar(scalar));
    }
    // Not UTF-8, not UTF-16 by zero share: windows-1252 with every byte mapped and CR, LF counted as bytes.
    const DetectionResult r = EncodingDetector::detect(all);
    EXPECT_EQ(r.encoding, TextEncoding::windows1252);
    EXPECT_EQ(r.text, expected);  // mixed (a CR and an LF, not adjacent) and binary: kept as decoded
    EXPECT_EQ(r.lineEnding, LineEnding::lf);
    EXPECT_EQ(EncodingDetector::encode(r.text, TextEncoding::windows1252, LineEnding::lf, false), all);

    // Characters outside the table are unrepresentable; the C1 controls that the table does not hold too.
    for (char32_t c : {U'\u0080', U'\u0100', U'\u2028', U'\u20A0', U'\U0001F600'}) {
        SCOPED_TRACE(uint(c));
        EXPECT_EQ(EncodingDetector::encode(QString::fromUcs4(&c, 1), TextEncoding::windows1252, LineEnding::lf, false),
                  std::nullopt);
    }
    EXPECT_EQ(Windows1252::byte(U'\u0080'), std::nullopt);
    EXPECT_EQ(Windows1252::byte(U'\u009F'), std::nullopt);
}

TEST(EncodingDetectorTest, Detection)
{
    struct Case {
        const char* name;
        QByteArray input;
        QString text;
        TextEncoding encoding;
        LineEnding ending;
        bool bom;
    };
    const Case cases[] = {
        {"empty", {}, {}, TextEncoding::utf8, LineEnding::lf, false},
        {"utf8 mark alone", bytes({0xEF, 0xBB, 0xBF}), {}, TextEncoding::utf8, LineEnding::lf, true},
        {"crlf twice", "a\r\nb\r\n", "a\nb\n", TextEncoding::utf8, LineEnding::crlf, false},
        {"lone cr", "a\rb", "a\nb", TextEncoding::utf8, LineEnding::cr, false},
        {"crlf ties lf", "a\r\nb\nc", "a\nb\nc", TextEncoding::utf8, LineEnding::crlf, false},
        {"lf ties cr", "a\nb\rc", "a\nb\nc", TextEncoding::utf8, LineEnding::lf, false},
        {"cr majority", "a\rb\rc\nd", "a\nb\nc\nd", TextEncoding::utf8, LineEnding::cr, false},
        {"cr cr lf", "a\r\r\nb", "a\n\nb", TextEncoding::utf8, LineEnding::crlf, false},
        {"mixed with nul kept", QByteArray("a\r\nb\nc\rd\0", 9), u16(u"a\r\nb\nc\rd\0"sv), TextEncoding::utf8,
         LineEnding::lf, false},
        {"mixed without nul normalised", "a\r\nb\nc\rd", "a\nb\nc\nd", TextEncoding::utf8, LineEnding::crlf, false},
        {"one kind with nul normalised", QByteArray("a\r\nb\0", 5), u16(u"a\nb\0"sv), TextEncoding::utf8,
         LineEnding::crlf, false},
        {"utf16le without mark", bytes({0x61, 0x00, 0x62, 0x00}), "ab", TextEncoding::utf16LE, LineEnding::lf, false},
        {"utf16be without mark", bytes({0x00, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62}), "a\nb", TextEncoding::utf16BE,
         LineEnding::crlf, false},
        {"single byte", "A", "A", TextEncoding::utf8, LineEnding::lf, false},
        {"utf16le mark", bytes({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00}), "a\n", TextEncoding::utf16LE, LineEnding::cr,
         true},
        {"utf16be mark", bytes({0xFE, 0xFF, 0x20, 0xAC}), u16(u"€"), TextEncoding::utf16BE, LineEnding::lf, true},
        {"utf32le taken as utf16le", bytes({0xFF, 0xFE, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00}), u16(u"\0a\0"sv),
         TextEncoding::utf16LE, LineEnding::lf, true},
        {"utf16 mark odd length", bytes({0xFF, 0xFE, 0x61, 0x00, 0x62}), u16(u"ÿþa\0b"sv), TextEncoding::windows1252,
         LineEnding::lf, false},
        {"utf8 mark then invalid", bytes({0xEF, 0xBB, 0xBF, 0xC3}), u16(u"ï»¿Ã"), TextEncoding::windows1252,
         LineEnding::lf, false},
        {"utf8 mark twice keeps the second", bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 0x61}), u16(u"\uFEFFa"),
         TextEncoding::utf8, LineEnding::lf, true},
        {"windows1252 quotes", bytes({0x93, 0x81, 0x94}), u16(u"\u201C\u0081\u201D"), TextEncoding::windows1252,
         LineEnding::lf, false},
        {"utf8 multibyte", "caf\xC3\xA9 \xF0\x9F\x98\x80", u16(u"café 😀"), TextEncoding::utf8, LineEnding::lf, false},
        {"overlong is not utf8", bytes({0xC0, 0xAF}), u16(u"À¯"), TextEncoding::windows1252, LineEnding::lf, false},
        {"surrogate in utf8 is not utf8", bytes({0xED, 0xA0, 0x80}), u16(u"í\u00A0€"), TextEncoding::windows1252,
         LineEnding::lf, false},
        {"above U+10FFFF is not utf8", bytes({0xF4, 0x90, 0x80, 0x80}), u16(u"ô\u0090€€"), TextEncoding::windows1252,
         LineEnding::lf, false},
        {"unpaired surrogate is not utf16", bytes({0x00, 0xD8, 0x61, 0x00}), u16(u"\0Øa\0"sv),
         TextEncoding::windows1252, LineEnding::lf, false},
        {"zero share at the threshold is no guess", QByteArray("a\0b\0c\0defghijklmnopq", 20),
         u16(u"a\0b\0c\0defghijklmnopq"sv), TextEncoding::utf8, LineEnding::lf, false},
        {"zero share above the threshold", QByteArray("a\0b\0c\0d\0efghijklmnop", 20),
         u16(u"\u0061\u0062\u0063\u0064\u6665\u6867\u6a69\u6c6b\u6e6d\u706f"sv), TextEncoding::utf16LE, LineEnding::lf,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DetectionResult r = EncodingDetector::detect(c.input);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.encoding, c.encoding);
        EXPECT_EQ(r.lineEnding, c.ending);
        EXPECT_EQ(r.hadBOM, c.bom);
    }
}

TEST(EncodingDetectorTest, LooksBinary)
{
    struct Case {
        const char16_t* text;
        qsizetype length;
        bool binary;
    };
    const Case cases[] = {
        {u"plain text", -1, false},
        {u"tab\tvt\vff\fcr\rlf\nsub\x1A"
         u"esc\x1B",
         -1, false},
        {u"nul\0", 4, true},
        {u"bell\a", -1, true},
        {u"\x1F", -1, true},
        {u"del\x7F and C1 \x80\x9F", -1, false},
        {u"\u0081", -1, true},
        {u"\u008D", -1, true},
        {u"\u008F", -1, true},
        {u"\u0090", -1, true},
        {u"\u009D", -1, true},
        {u"\u0181 \u2081 \U0001F081", -1, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text, c.length);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(EncodingDetector::looksBinary(text), c.binary);
    }
}

TEST(EncodingDetectorTest, Encoding)
{
    struct Case {
        const char* name;
        QString text;
        TextEncoding encoding;
        LineEnding ending;
        bool bom;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"utf16be crlf bom", "a\nb", TextEncoding::utf16BE, LineEnding::crlf, true,
         bytes({0xFE, 0xFF, 0x00, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62})},
        {"utf16le surrogate pair", u16(u"😀"), TextEncoding::utf16LE, LineEnding::lf, false,
         bytes({0x3D, 0xD8, 0x00, 0xDE})},
        {"euro not latin1", u16(u"€"), TextEncoding::isoLatin1, LineEnding::lf, false, std::nullopt},
        {"latin1 ignores bom", u16(u"é\n"), TextEncoding::isoLatin1, LineEnding::cr, true, bytes({0xE9, 0x0D})},
        {"windows1252 ignores bom", u16(u"€"), TextEncoding::windows1252, LineEnding::lf, true, bytes({0x80})},
        {"utf8 bom", u16(u"é"), TextEncoding::utf8, LineEnding::lf, true, bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9})},
        {"lf after cr replaced too", "a\r\nb", TextEncoding::utf8, LineEnding::crlf, false, QByteArray("a\r\r\nb")},
        {"cr ending", "a\n\nb", TextEncoding::utf8, LineEnding::cr, false, QByteArray("a\r\rb")},
        {"four-byte utf8", u16(u"\U00010348"), TextEncoding::utf8, LineEnding::lf, false,
         bytes({0xF0, 0x90, 0x8D, 0x88})},
        {"unpaired high surrogate", QString(QChar(0xD800)), TextEncoding::utf8, LineEnding::lf, false, std::nullopt},
        {"unpaired low surrogate", QString(QChar(0xDC00)) + "a", TextEncoding::utf16LE, LineEnding::lf, false,
         std::nullopt},
        {"empty with bom", {}, TextEncoding::utf16LE, LineEnding::crlf, true, bytes({0xFF, 0xFE})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodingDetector::encode(c.text, c.encoding, c.ending, c.bom), c.expected);
    }
}

namespace {

// A random file from pieces: text, multi-byte UTF-8, bytes invalid in UTF-8, NULs and other controls, marks
// at the start and inside, UTF-16 by widening. One break kind per file unless `mixBreaks`.
QByteArray randomFile(std::mt19937& rng, bool mixBreaks)
{
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const QByteArray breaks[] = {"\n", "\r\n", "\r"};
    const int fileBreak = pick(3);
    QByteArray out;
    switch (pick(6)) {
    case 0:
        out += "\xEF\xBB\xBF";
        break;
    case 1:
        out += "\xFF\xFE";
        break;
    case 2:
        out += "\xFE\xFF";
        break;
    default:
        break;
    }
    const bool utf16 = pick(4) == 0;
    const int pieces = pick(40);
    for (int i = 0; i < pieces; ++i) {
        QByteArray piece;
        switch (pick(9)) {
        case 0:
            piece = "hello world";
            break;
        case 1:
            piece = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
            break;
        case 2:
            piece = QByteArray(1, char(0x80 + pick(128)));
            break;
        case 3:
            piece = QByteArray(1, '\0');
            break;
        case 4:
            piece = QByteArray(1, char(pick(32)));
            break;
        case 5:
            piece = "\xEF\xBB\xBF";
            break;
        case 6:
            piece = QByteArray(1, char(pick(256)));
            break;
        default:
            piece = breaks[mixBreaks ? pick(3) : fileBreak];
            break;
        }
        if (!mixBreaks && piece.size() == 1 && (piece[0] == '\r' || piece[0] == '\n') && piece != breaks[fileBreak])
            piece = "x";
        if (utf16) {
            QByteArray wide;
            for (char c : piece) {
                wide.append(c);
                wide.append('\0');
            }
            piece = wide;
        }
        out += piece;
    }
    return out;
}

QByteArray write(const DetectionResult& r)
{
    const auto out = EncodingDetector::encode(r.text, r.encoding, r.lineEnding, r.hadBOM);
    EXPECT_TRUE(out.has_value());
    return out.value_or(QByteArray());
}

// The bytes without their CR and LF units, as the encoding counts them.
QByteArray withoutBreaks(const QByteArray& bytes, const DetectionResult& r)
{
    const qsizetype skip = r.hadBOM ? byteOrderMark(r.encoding)->size() : 0;
    QByteArray out = bytes.first(skip);
    const bool wide = r.encoding == TextEncoding::utf16LE || r.encoding == TextEncoding::utf16BE;
    const int value = r.encoding == TextEncoding::utf16BE ? 1 : 0;
    for (qsizetype i = skip; i < bytes.size(); i += wide ? 2 : 1) {
        const QByteArray unit = bytes.mid(i, wide ? 2 : 1);
        const bool isBreak = unit.size() == (wide ? 2 : 1) && (unit[value] == '\r' || unit[value] == '\n')
                             && (!wide || unit[1 - value] == 0);
        if (!isBreak)
            out += unit;
    }
    return out;
}

}  // namespace

// Unchanged text writes back the very bytes it was read from: any bytes, with NULs, invalid UTF-8 and marks.
TEST(EncodingDetectorTest, RandomFilesRoundTripByteForByte)
{
    std::mt19937 rng(20260203);
    for (int i = 0; i < 4000; ++i) {
        const QByteArray input = randomFile(rng, false);
        SCOPED_TRACE(input.toHex().toStdString());
        ASSERT_EQ(write(EncodingDetector::detect(input)), input);
    }
}

// Breaks of several kinds in a text that does not look binary are made uniform when read: that is the only
// way the bytes change, and only the breaks change.
TEST(EncodingDetectorTest, RandomFilesWithMixedBreaks)
{
    std::mt19937 rng(7);
    int normalised = 0;
    for (int i = 0; i < 4000; ++i) {
        const QByteArray input = randomFile(rng, true);
        SCOPED_TRACE(input.toHex().toStdString());
        const DetectionResult read = EncodingDetector::detect(input);
        const QByteArray output = write(read);
        if (output == input)
            continue;
        ++normalised;
        ASSERT_FALSE(EncodingDetector::looksBinary(read.text));
        ASSERT_FALSE(read.text.contains(u'\r'));
        ASSERT_EQ(withoutBreaks(output, read), withoutBreaks(input, read));
    }
    EXPECT_GT(normalised, 50);
}

// Files are scanned and decoded in chunks: any split gives the plans and the result of the whole.
TEST(EncodingDetectorTest, ChunkedScanningMatchesTheWhole)
{
    std::mt19937 rng(99);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray input = randomFile(rng, i % 2 == 0);
        SCOPED_TRACE(input.toHex().toStdString());
        EncodingScan whole;
        whole.feed(input);

        EncodingScan chunked;
        std::vector<QByteArrayView> pieces;
        for (qsizetype at = 0; at < input.size();) {
            const qsizetype n = std::min<qsizetype>(input.size() - at, 1 + rng() % 9);
            pieces.push_back(QByteArrayView(input).sliced(at, n));
            at += n;
        }
        for (auto piece : pieces)
            chunked.feed(piece);
        const QList<DecodingPlan> plans = chunked.plans();
        ASSERT_EQ(plans, whole.plans());
        ASSERT_EQ(plans.last().encoding, TextEncoding::windows1252);

        std::optional<DetectionResult> result;
        for (const DecodingPlan& plan : plans) {
            PlannedDecoder decoder(plan);
            qsizetype skipped = 0;
            for (auto piece : pieces) {
                const qsizetype drop = std::min(plan.skip - skipped, piece.size());
                skipped += drop;
                decoder.feed(piece.sliced(drop));
            }
            if (auto text = decoder.finish()) {
                result = finishDetection(*text, plan);
                break;
            }
        }
        ASSERT_TRUE(result);
        ASSERT_EQ(*result, EncodingDetector::detect(input));
    }
}

// Bytes that changed since the scan are noticed, not trusted.
TEST(EncodingDetectorTest, ADecoderRefusesBytesThatDoNotFitItsPlan)
{
    EncodingScan scan;
    scan.feed("caf\xC3\xA9");
    const DecodingPlan plan = scan.plans().first();
    ASSERT_EQ(plan.encoding, TextEncoding::utf8);
    ASSERT_EQ(plan.units, 4);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"invalid now", "caf\xC3("},
        {"longer", "cafe\xC3\xA9"},
        {"shorter", "caf"},
        {"cut in a sequence", "caf\xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannedDecoder decoder(plan);
        decoder.feed(c.bytes);
        EXPECT_EQ(decoder.finish(), std::nullopt);
    }
    EncodingScan wide;
    wide.feed(QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6));
    PlannedDecoder unpaired(wide.plans().first());
    unpaired.feed(QByteArray("\x3D\xD8\x61\x00", 4));
    EXPECT_EQ(unpaired.finish(), std::nullopt);
}
