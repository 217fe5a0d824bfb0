#include <random>

#include <gtest/gtest.h>

#include "NotesCore/FindMenuShortcuts.h"
#include "NotesCore/FindPanelState.h"
#include "NotesCore/FindReplace.h"

using namespace qv;
using namespace qv::notes;

namespace {

constexpr FindOptions kPlain{false, false, true};
constexpr FindOptions kNoWrap{false, false, false};

FindOptions options(bool caseSensitive, bool wholeWord, bool wraps)
{
    return {caseSensitive, wholeWord, wraps};
}

}  // namespace

TEST(FindReplaceTest, Matching)
{
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* query;
        FindOptions options;
        QList<TextRange> matches;
    };
    const Case cases[] = {
        {"whole word",
         u"the cat, catalog, cat's, cat_1",
         u"cat",
         options(false, true, true),
         {{4, 3}, {18, 3}, {25, 3}}},
        {"not whole word", u"the cat, catalog", u"cat", kPlain, {{4, 3}, {9, 3}}},
        {"case folded", u"CAT cat", u"cat", kPlain, {{0, 3}, {4, 3}}},
        {"case kept", u"CAT cat", u"cat", options(true, false, true), {{4, 3}}},
        {"accents never ignored", u"e é e\u0301", u"é", kPlain, {{2, 1}}},
        {"no overlap", u"aaa", u"aa", kPlain, {{0, 2}}},
        {"empty query", u"abc", u"", kPlain, {}},
        {"beyond the BMP folded", u"\U00010428\U00010400", u"\U00010400", kPlain, {{0, 2}, {2, 2}}},
        {"digits bound a word", u"cat1 1cat cat", u"cat", options(false, true, true), {{10, 3}}},
        {"a letter with a mark after it is no whole word",
         u"cafe\u0301 cafe",
         u"cafe",
         options(false, true, true),
         {{6, 4}}},
        {"ideographs are letters", u"\u732B\u732B \u732B", u"\u732B", options(false, true, true), {{3, 1}}},
        {"symbols bound a word", u"(cat)+cat", u"cat", options(false, true, true), {{1, 3}, {6, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf16(c.text);
        const QString query = QString::fromUtf16(c.query);
        EXPECT_EQ(FindReplace::allMatches(text, query, c.options), c.matches);
        EXPECT_EQ(FindReplace::count(text, query, c.options, 1000), c.matches.size());
    }
}

TEST(FindReplaceTest, NextAndPrevious)
{
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* query;
        bool forward;
        bool utf16;
        qsizetype from;
        FindOptions options;
        std::optional<TextRange> expected;
    };
    const Case cases[] = {
        {"straddling occurrence is skipped", u"xaax", u"aa", true, false, 2, kPlain, std::nullopt},
        {"from its start", u"xaax", u"aa", true, false, 1, kPlain, TextRange{1, 2}},
        {"next wraps", u"ab ab", u"ab", true, false, 4, kPlain, TextRange{0, 2}},
        {"next without wrap", u"ab ab", u"ab", true, false, 4, kNoWrap, std::nullopt},
        {"below start", u"ab ab", u"ab", true, false, -3, kNoWrap, TextRange{0, 2}},
        {"beyond end wraps", u"ab ab", u"ab", true, false, 99, kPlain, TextRange{0, 2}},
        {"previous from start without wrap", u"ab ab", u"ab", false, false, 0, kNoWrap, std::nullopt},
        {"previous from start wraps to the last", u"ab ab", u"ab", false, false, 0, kPlain, TextRange{3, 2}},
        {"previous ends at the offset", u"ab ab", u"ab", false, false, 5, kNoWrap, TextRange{3, 2}},
        {"previous not straddling", u"ab ab", u"ab", false, false, 4, kNoWrap, TextRange{0, 2}},
        {"character offsets count clusters", u"😀e\u0301ab", u"ab", true, false, 2, kNoWrap, TextRange{4, 2}},
        {"character offset after the match", u"😀ab", u"ab", true, false, 2, kNoWrap, std::nullopt},
        {"utf16 offset inside a pair moves back", u"😀ab", u"😀", true, true, 1, kNoWrap, TextRange{0, 2}},
        {"utf16 offset", u"ab ab", u"ab", true, true, 1, kNoWrap, TextRange{3, 2}},
        {"utf16 previous", u"ab ab", u"ab", false, true, 4, kNoWrap, TextRange{0, 2}},
        {"whole word backwards skips a rejected one", u"cat concat", u"cat", false, false, 10,
         options(false, true, false), TextRange{0, 3}},
        {"whole word forwards skips a rejected one", u"concat cat", u"cat", true, false, 0, options(false, true, false),
         TextRange{7, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf16(c.text);
        const QString query = QString::fromUtf16(c.query);
        std::optional<TextRange> found;
        if (c.forward)
            found = c.utf16 ? FindReplace::nextFromUTF16(text, query, c.from, c.options)
                            : FindReplace::next(text, query, c.from, c.options);
        else
            found = c.utf16 ? FindReplace::previousFromUTF16(text, query, c.from, c.options)
                            : FindReplace::previous(text, query, c.from, c.options);
        EXPECT_EQ(found, c.expected);
    }
}

TEST(FindReplaceTest, ReplaceAll)
{
    const auto span = FindReplace::replaceAllSpan(u"banana", u"a", u"", kPlain);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->range, (TextRange{1, 5}));
    EXPECT_EQ(span->text, QStringLiteral("nn"));
    EXPECT_EQ(span->count, 3);
    EXPECT_EQ(FindReplace::replaceAll(u"banana", u"a", u"", kPlain), (FindReplace::Replaced{"bnn", 3}));

    struct Case {
        const char16_t* text;
        const char16_t* query;
        const char16_t* with;
        FindOptions options;
        const char16_t* result;
        qsizetype count;
    };
    const Case cases[] = {
        {u"the cat concat cat", u"cat", u"dog", options(false, true, true), u"the dog concat dog", 2},
        {u"Aa aA", u"aa", u"$0\\1", kPlain, u"$0\\1 $0\\1", 2},
        {u"aaaa", u"aa", u"a", kPlain, u"aa", 2},
        {u"none", u"x", u"y", kPlain, u"none", 0},
        {u"abc", u"", u"y", kPlain, u"abc", 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const auto r =
            FindReplace::replaceAll(text, QString::fromUtf16(c.query), QString::fromUtf16(c.with), c.options);
        EXPECT_EQ(r.text, QString::fromUtf16(c.result));
        EXPECT_EQ(r.count, c.count);
    }
    EXPECT_EQ(FindReplace::replaceAllSpan(u"none", u"x", u"y", kPlain), std::nullopt);
}

TEST(FindReplaceTest, CountLimitAndEnumerationStop)
{
    EXPECT_EQ(FindReplace::count(u"a a a a", u"a", kPlain, 2), 2);
    EXPECT_EQ(FindReplace::count(u"a a a a", u"a", kPlain, 0), 0);
    EXPECT_EQ(FindReplace::count(u"a a a a", u"a", kPlain, -1), 0);
    QList<TextRange> seen;
    const qsizetype handed = FindReplace::enumerateMatches(u"a a a a", u"a", kPlain, [&](TextRange r) {
        seen.append(r);
        return seen.size() < 3;
    });
    EXPECT_EQ(handed, 3);
    EXPECT_EQ(seen, (QList<TextRange>{{0, 1}, {2, 1}, {4, 1}}));
}

// Matches as Qt's own literal search gives them, with or without case: the reference the search must equal on
// texts with case variants that fold across scripts (Kelvin sign, long s, final sigma), surrogates paired and
// unpaired, U+FFFD and NULs, with queries long enough to leave the vector loop and short enough to stay in it.
TEST(FindReplaceTest, RandomTextsMatchQtsOwnSearch)
{
    const char16_t alphabet[] = {u'a',   u'A',   u'k',   u'K',   0x212A, u's',   u'S',   0x017F, 0x03C3,
                                 0x03A3, 0x03C2, 0x00E9, 0x00C9, 0xD801, 0xDC00, 0xDC28, 0xFFFD, 0x0000,
                                 u'\n',  u' ',   0x0130, 0x0131, u'i',   u'I',   0x1E9E, 0x00DF};
    std::mt19937 rng(31);
    auto randomString = [&](qsizetype length) {
        QString s;
        for (qsizetype i = 0; i < length; ++i) {
            // Mostly a few letters, so that a query occurs often.
            const size_t pick = rng() % 3 == 0 ? rng() % std::size(alphabet) : rng() % 8;
            s.append(QChar(alphabet[pick]));
        }
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomString(rng() % 120);
        const QString query =
            rng() % 2 ? randomString(1 + rng() % 4) : text.mid(rng() % (text.size() + 1), 1 + rng() % 12);
        const Qt::CaseSensitivity cs = rng() % 3 == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
        SCOPED_TRACE(QString::number(round).toStdString());
        QList<TextRange> expected;
        for (qsizetype at = 0; !query.isEmpty() && at < text.size();) {
            const qsizetype found = text.indexOf(query, at, cs);
            if (found < 0)
                break;
            expected.append({found, query.size()});
            at = found + query.size();
        }
        const FindOptions options{cs == Qt::CaseSensitive, false, true};
        QString replaced = text;
        for (auto it = expected.crbegin(); it != expected.crend(); ++it)
            replaced.replace(it->location, it->length, QStringLiteral("<>"));
        ASSERT_EQ(FindReplace::replaceAll(text, query, u"<>", options),
                  (FindReplace::Replaced{replaced, expected.size()}));
        ASSERT_EQ(FindReplace::allMatches(text, query, options), expected)
            << qPrintable(QString::fromLatin1(
                   QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex()))
            << " / "
            << qPrintable(QString::fromLatin1(
                   QByteArray(reinterpret_cast<const char*>(query.utf16()), query.size() * 2).toHex()));
    }
}

// Long texts dense in matches, so that matches meet and cross the eight-unit blocks the search reads at a time,
// with case pairs beyond ASCII and characters of two units before them: every range equals Qt's own search, and
// a stop asked in the middle of a block hands out nothing more.
TEST(FindReplaceTest, DenseMatchesAcrossBlocksEqualQtsSearch)
{
    // Greek and accented case pairs, the Kelvin sign that folds to k, and a character of two units.
    const QString pieces[] = {QString::fromUtf16(u"\u0394\u03B4"),
                              QStringLiteral("ab"),
                              QStringLiteral("AB"),
                              QString::fromUtf16(u"\U0001F600"),
                              QString::fromUtf16(u"\u212A"),
                              QStringLiteral("k"),
                              QString::fromUtf16(u"\u00E9\u00C9"),
                              QStringLiteral(" ")};
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        // Periodic texts first, where every unit starts a candidate and the matches would overlap.
        QString text = round < 40 ? pieces[round % 4].repeated(100 + round) : QString();
        while (text.size() < 200 + qsizetype(rng() % 400))
            text += pieces[rng() % std::size(pieces)];
        const qsizetype from = rng() % (text.size() - 20);
        QString query = text.mid(from, 1 + rng() % 19);
        if (query.back().isHighSurrogate() || query.front().isLowSurrogate())
            continue;
        if (rng() % 2)
            query = query.toUpper();
        SCOPED_TRACE(QString::number(round).toStdString());
        QList<TextRange> expected;
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype found = text.indexOf(query, at, Qt::CaseInsensitive);
            if (found < 0)
                break;
            expected.append({found, query.size()});
            at = found + query.size();
        }
        ASSERT_EQ(FindReplace::allMatches(text, query, kPlain), expected);
        const qsizetype stopAfter = 1 + rng() % 5;
        QList<TextRange> seen;
        FindReplace::enumerateMatches(text, query, kPlain, [&](TextRange r) {
            seen.append(r);
            return seen.size() < stopAfter;
        });
        ASSERT_EQ(seen, expected.first(std::min(stopAfter, expected.size())));
    }
}

// Texts long enough to be cut into parts that are searched and written apart, with matches that reach across
// the cuts, a query that overlaps itself (so that a part's own matches are wrong after a match from the part
// before), one longer than many matches and one bounded by words: the result equals one scan with Qt's own
// search from the start, and the span starts at the first match and ends at the last.
TEST(FindReplaceTest, LongTextsReplacedInPartsEqualOneScan)
{
    const qsizetype length = (qsizetype(5) << 20) + 7;
    auto filled = [&](QStringView piece) {
        QString text;
        text.reserve(length + piece.size());
        while (text.size() < length)
            text += piece;
        return text;
    };
    std::mt19937 rng(5);
    QString letters(length, Qt::Uninitialized);
    for (QChar& c : letters)
        c = QChar(u"aAb \u00E9\u00C9"[rng() % 6]);
    struct Case {
        const char* name;
        QString text;
        QString query;
        QString with;
        FindOptions options;
    };
    const Case cases[] = {
        {"self-overlapping", filled(u"a"), QStringLiteral("aaa"), QStringLiteral("b"), kPlain},
        {"growing", filled(u"xy "), QStringLiteral("Y X"), QStringLiteral("<<>>"), kPlain},
        {"caseless, removed", letters, QStringLiteral("A\u00E9"), QString(), kPlain},
        {"long query", filled(u"ab"), QStringLiteral("ab").repeated(700) + u'a', QStringLiteral("-"), kPlain},
        {"whole words", filled(u"cat concat "), QStringLiteral("cat"), QStringLiteral("dog"),
         options(false, true, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Qt::CaseSensitivity cs = c.options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        QString expected;
        qsizetype count = 0;
        qsizetype first = -1;
        qsizetype end = 0;
        for (qsizetype at = 0;;) {
            qsizetype found = c.text.indexOf(c.query, at, cs);
            // Word bounds only hold in the one case with words, whose text is ASCII.
            while (found >= 0 && c.options.wholeWord && found > 0 && c.text[found - 1].isLetter())
                found = c.text.indexOf(c.query, found + 1, cs);
            if (found < 0) {
                expected += QStringView(c.text).sliced(at);
                break;
            }
            expected += QStringView(c.text).sliced(at, found - at);
            expected += c.with;
            ++count;
            if (first < 0)
                first = found;
            at = end = found + c.query.size();
        }
        ASSERT_GT(count, 0);
        const auto replaced = FindReplace::replaceAll(c.text, c.query, c.with, c.options);
        EXPECT_EQ(replaced.count, count);
        EXPECT_TRUE(replaced.text == expected);
        const auto span = FindReplace::replaceAllSpan(c.text, c.query, c.with, c.options);
        ASSERT_TRUE(span);
        EXPECT_EQ(span->range, (TextRange{first, end - first}));
        EXPECT_EQ(span->count, count);
        EXPECT_TRUE(span->text == QStringView(expected).sliced(first, expected.size() - first - (c.text.size() - end)));

        // Cut into pieces, whose ends fall on matches that meet and near the parts' cuts: in order and apart, each no
        // longer than asked unless one match is, and with the text between them kept they give the same result.
        for (const qsizetype pieceUnits : {qsizetype(4093), qsizetype(65521), qsizetype(1) << 20}) {
            SCOPED_TRACE(pieceUnits);
            const auto pieces = FindReplace::replaceAllPieces(c.text, c.query, c.with, c.options, pieceUnits);
            QString joined;
            qsizetype at = 0;
            qsizetype matches = 0;
            for (const FindReplace::ReplacedSpan& piece : pieces) {
                ASSERT_GE(piece.range.location, at);
                ASSERT_TRUE(piece.range.length <= pieceUnits || piece.count == 1);
                joined += QStringView(c.text).sliced(at, piece.range.location - at);
                joined += piece.text;
                at = piece.range.end();
                matches += piece.count;
            }
            joined += QStringView(c.text).sliced(at);
            EXPECT_EQ(matches, count);
            EXPECT_TRUE(joined == expected);
        }
    }
    EXPECT_TRUE(FindReplace::replaceAllPieces(u"none", u"x", u"y", kPlain, 10).isEmpty());
}

TEST(FindPanelStateTest, ModeMoves)
{
    FindPanelState state;
    EXPECT_EQ(state.mode(), FindPanelMode::hidden);
    EXPECT_FALSE(state.isVisible());
    state.requestFind();
    EXPECT_EQ(state.mode(), FindPanelMode::find);
    EXPECT_FALSE(state.showsReplacement());
    state.requestReplace();
    state.requestFind();
    EXPECT_EQ(state.mode(), FindPanelMode::replace);
    EXPECT_TRUE(state.showsReplacement());
    state.dismiss();
    EXPECT_EQ(state.mode(), FindPanelMode::hidden);
    state.requestReplace();
    EXPECT_EQ(state.mode(), FindPanelMode::replace);
    EXPECT_EQ(FindPanelState::matchCountCap, 999);
}

TEST(FindPanelStateTest, Status)
{
    QString many;
    for (int i = 0; i < 1500; ++i)
        many += QStringLiteral("ab ");
    struct Case {
        const char* name;
        QString text;
        QString query;
        bool wraps;
        qsizetype selection;
        qsizetype length;
        FindPanelStatus expected;
    };
    const Case cases[] = {
        {"empty query", "abc", "", false, 0, 0, FindPanelStatus{}},
        {"no match keeps wrap true", "abc", "x", false, 0, 0, FindPanelStatus{}},
        {"capped, before all", many, "ab", true, 0, 0, FindPanelStatus{999, 1, false, true, true, false, true}},
        {"capped, selecting the first", many, "ab", false, 0, 2,
         FindPanelStatus{999, 1, true, true, true, false, false}},
        {"capped, beyond the counted ones", many, "ab", false, 4000, 0,
         FindPanelStatus{999, std::nullopt, false, true, true, true, false}},
        {"one match selected, no wrap", "x cat y", "cat", false, 2, 3,
         FindPanelStatus{1, 1, true, false, false, false, false}},
        {"after the only match, wrap", "cat y", "cat", true, 4, 0,
         FindPanelStatus{1, 1, false, false, false, true, true}},
        {"after the only match, no wrap", "cat y", "cat", false, 4, 0,
         FindPanelStatus{1, std::nullopt, false, false, false, true, false}},
        {"between matches", "cat cat cat", "cat", false, 5, 0, FindPanelStatus{3, 3, false, false, true, true, false}},
        {"selection is the middle match", "cat cat cat", "cat", false, 4, 3,
         FindPanelStatus{3, 2, true, false, true, true, false}},
        {"negative selection clamps", "cat", "cat", false, -4, -2,
         FindPanelStatus{1, 1, false, false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FindPanelState state(c.query, {}, options(false, false, c.wraps), FindPanelMode::find);
        EXPECT_EQ(state.status(c.text, c.selection, c.length), c.expected);
    }

    const FindPanelState oneSelected(QStringLiteral("cat"), {}, kNoWrap, FindPanelMode::find);
    const FindPanelStatus s = oneSelected.status(u"x cat y", 2, 3);
    EXPECT_FALSE(s.canFindNext());
    EXPECT_FALSE(s.canFindPrevious());
    EXPECT_TRUE(s.canReplace());
    const FindPanelStatus capped =
        FindPanelState(QStringLiteral("ab"), {}, kPlain, FindPanelMode::find).status(many, 0, 0);
    EXPECT_TRUE(capped.canFindNext());
}

TEST(FindReplaceTest, OptionsRecordAndMenuShortcut)
{
    EXPECT_EQ(FindOptions::key(), QStringLiteral("notes.findOptions"));
    const FindOptions o{true, false, true};
    EXPECT_EQ(json::toBytes(json::encode(o)),
              QByteArray(R"({"caseSensitive":true,"wholeWord":false,"wrapsAround":true})"));
    EXPECT_EQ(json::decodeBytes<FindOptions>(json::encodeBytes(o)), o);
    EXPECT_FALSE(json::decodeBytes<FindOptions>(R"({"caseSensitive":true,"wholeWord":false})"));
    EXPECT_FALSE(json::decodeBytes<FindOptions>(R"({"caseSensitive":1,"wholeWord":false,"wrapsAround":true})"));
    EXPECT_FALSE(json::decodeBytes<FindOptions>(R"([])"));

    EXPECT_EQ(FindMenuShortcuts::replace(true), (FindMenuShortcuts::ReplaceShortcut{"f", true}));
    EXPECT_EQ(FindMenuShortcuts::replace(false), (FindMenuShortcuts::ReplaceShortcut{"h", false}));
}
