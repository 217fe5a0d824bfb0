#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "NotesCore/CursorPosition.h"
#include "NotesCore/LineIndex.h"

using namespace qv::notes;
using namespace std::literals;

namespace {

QString q(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

}  // namespace

TEST(LineIndexTest, Building)
{
    struct Case {
        const char* name;
        std::u16string_view text;
        QList<qsizetype> starts;
    };
    const Case cases[] = {
        {"empty", u""sv, {0}},
        {"final break adds an empty line", u"a\n"sv, {0, 2}},
        {"crlf is one break", u"a\r\nb"sv, {0, 3}},
        {"cr lf apart", u"a\rx\nb"sv, {0, 2, 4}},
        {"every kind", u"a\vb\fc\rd\u0085e\u2028f\u2029g\nh"sv, {0, 2, 4, 6, 8, 10, 12, 14}},
        {"cr cr lf", u"\r\r\n"sv, {0, 1, 3}},
        {"surrogates and marks are not breaks", u"😀e\u0301\u2027\u202A"sv, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LineIndex index{q(c.text)};
        EXPECT_EQ(index.starts, c.starts);
        EXPECT_EQ(index.length, qsizetype(c.text.size()));
        EXPECT_EQ(index.lineCount(), c.starts.size());
    }
    EXPECT_EQ(LineIndex(), LineIndex(QString()));
}

TEST(LineIndexTest, Lookups)
{
    const QString text = q(u"ab\ncd\r\nef"sv);  // starts 0, 3, 7
    const LineIndex index{text};
    struct Case {
        qsizetype offset;
        qsizetype line;
    };
    const Case cases[] = {{-5, 1}, {0, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 2}, {7, 3}, {9, 3}, {100, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(index.lineNumber(c.offset), c.line);
    }
    EXPECT_EQ(index.start(0), std::nullopt);
    EXPECT_EQ(index.start(1), 0);
    EXPECT_EQ(index.start(3), 7);
    EXPECT_EQ(index.start(4), std::nullopt);
    EXPECT_EQ(index.range(2), (TextRange{3, 4}));
    EXPECT_EQ(index.range(3), (TextRange{7, 2}));
    EXPECT_EQ(index.range(0), std::nullopt);
    EXPECT_EQ(index.range(4), std::nullopt);
    EXPECT_EQ(LineIndex(u"a\r\nb").lineNumber(2), 1);  // between CR and LF
}

TEST(LineIndexTest, EditsThatJoinAndSplitCrLf)
{
    QString text = q(u"a\rx\nb"sv);
    LineIndex index{text};
    ASSERT_EQ(index.starts, (QList<qsizetype>{0, 2, 4}));
    text.remove(2, 1);  // CR and LF meet
    index.apply({2, 0}, -1, text);
    EXPECT_EQ(index.starts, (QList<qsizetype>{0, 3}));
    text.insert(2, u'x');
    index.apply({2, 1}, 1, text);
    EXPECT_EQ(index.starts, (QList<qsizetype>{0, 2, 4}));

    text.clear();
    index.apply({0, 0}, -5, text);
    EXPECT_EQ(index, LineIndex());

    // Numbers that do not add up rebuild from the text.
    text = q(u"one\ntwo\nthree"sv);
    index = LineIndex(u"x");
    index.apply({0, 3}, 7, text);
    EXPECT_EQ(index, LineIndex(text));
    index.apply({-1, 2}, 0, text);
    EXPECT_EQ(index, LineIndex(text));
    index.apply({5, 20}, 0, text);
    EXPECT_EQ(index, LineIndex(text));
}

// Edits that cut CR LF pairs and surrogate pairs in half, with every break kind and combining marks.
TEST(LineIndexTest, RandomEditsMatchARebuild)
{
    const std::u16string_view pieces[] = {u"a"sv,  u"bc"sv,      u"\n"sv,     u"\r"sv,       u"\r\n"sv,
                                          u"\v"sv, u"\f"sv,      u"\u0085"sv, u"\u2028"sv,   u"\u2029"sv,
                                          u"😀"sv,  u"e\u0301"sv, u"\u0301"sv, u"\r\r\n\n"sv, u"x\ny"sv};
    std::mt19937 rng(42);
    auto pick = [&](qsizetype n) { return qsizetype(std::uniform_int_distribution<qsizetype>(0, n - 1)(rng)); };
    QString text;
    LineIndex index{text};
    for (int step = 0; step < 5000; ++step) {
        const qsizetype from = pick(text.size() + 1);
        const qsizetype removed = std::min<qsizetype>(pick(6), text.size() - from);
        QString inserted;
        for (qsizetype i = pick(4); i > 0; --i)
            inserted += q(pieces[pick(std::size(pieces))]);
        if (text.size() > 400 && removed == 0)
            continue;  // keep the text short enough to stay interesting
        const QString before = text;
        text.replace(from, removed, inserted);
        index.apply({from, inserted.size()}, inserted.size() - removed, text);
        const LineIndex rebuilt{text};
        ASSERT_EQ(index, rebuilt) << "step " << step << " before " << before.toStdString() << " replace " << from << "+"
                                  << removed << " with " << inserted.toStdString();
    }
}

// The form for a text held elsewhere reads only around the edit, and still matches a rebuild: every read is
// recorded, and a read that reaches the end of the text (for the final line) may not reach back to its start.
TEST(LineIndexTest, EditsOfATextHeldElsewhereReadOnlyTheEditedLines)
{
    QString text;
    for (int line = 0; line < 20000; ++line)
        text += QStringLiteral("line %1 of a long text \u00E9\U0001F600\r\n").arg(line);
    LineIndex index{text};
    qsizetype unitsRead = 0;
    const auto read = [&](TextRange range) {
        unitsRead += range.length;
        return text.sliced(range.location, range.length);
    };
    struct Case {
        const char* name;
        double where;
        qsizetype removed;
        std::u16string_view inserted;
    };
    const Case cases[] = {
        {"a key at the start", 0.0, 0, u"x"sv},          {"a break in the middle", 0.5, 0, u"\n"sv},
        {"an LF after a CR", 0.5, 0, u"\r"sv},           {"a pair cut in half", 0.25, 1, u""sv},
        {"lines joined near the end", 0.99, 40, u"y"sv}, {"a key at the very end", 1.0, 0, u"z"sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype from = qsizetype(double(text.size()) * c.where);
        const qsizetype removed = std::min(c.removed, text.size() - from);
        const QString inserted = q(c.inserted);
        text.replace(from, removed, inserted);
        unitsRead = 0;
        index.apply({from, inserted.size()}, inserted.size() - removed, text.size(), read);
        EXPECT_EQ(index, LineIndex(text));
        EXPECT_LT(unitsRead, 400);
    }
    // Numbers that do not fit rebuild from the whole text, read once.
    unitsRead = 0;
    index.apply({0, 1}, 5, text.size(), read);
    EXPECT_EQ(index, LineIndex(text));
    EXPECT_EQ(unitsRead, text.size());
}

// The edited index keeps the starts after an edit unshifted until they are looked at; edits that jump between
// the ends of the text move that pending shift both ways. Every lookup answers as a fresh index of the text.
TEST(LineIndexTest, EditedIndexAnswersAsAFreshOne)
{
    const std::u16string_view pieces[] = {u"a"sv, u"\n"sv, u"\r"sv, u"\r\n"sv, u"\u2028"sv, u"😀"sv, u"xy\nz"sv};
    std::mt19937 rng(7);
    auto pick = [&](qsizetype n) { return qsizetype(std::uniform_int_distribution<qsizetype>(0, n - 1)(rng)); };
    QString text;
    for (int line = 0; line < 200; ++line)
        text += QStringLiteral("line %1\r\n").arg(line);
    EditedLineIndex index{LineIndex(text)};
    const auto read = [&](TextRange range) { return text.sliced(range.location, range.length); };
    for (int step = 0; step < 2000; ++step) {
        // Mostly near one end or the other, as a caret that stays and then jumps.
        const qsizetype near = (step / 50) % 2 == 0 ? pick(40) : text.size() - pick(40);
        const qsizetype from = std::clamp<qsizetype>(near, 0, text.size());
        const qsizetype removed = std::min<qsizetype>(pick(4), text.size() - from);
        const QString inserted = pick(3) == 0 ? QString() : q(pieces[pick(std::size(pieces))]);
        text.replace(from, removed, inserted);
        index.apply({from, inserted.size()}, inserted.size() - removed, text.size(), read);
        const LineIndex fresh{text};
        ASSERT_EQ(index.lineCount(), fresh.lineCount()) << "step " << step;
        ASSERT_EQ(index.length(), fresh.length);
        for (const qsizetype offset : {qsizetype(0), from, from + inserted.size(), text.size() / 2, text.size()})
            ASSERT_EQ(index.lineNumber(offset), fresh.lineNumber(offset)) << "step " << step << " offset " << offset;
        for (const qsizetype line : {qsizetype(1), fresh.lineNumber(from), fresh.lineCount()}) {
            ASSERT_EQ(index.start(line), fresh.start(line)) << "step " << step << " line " << line;
            ASSERT_EQ(index.range(line), fresh.range(line)) << "step " << step << " line " << line;
        }
        if (step % 97 == 0) {
            ASSERT_EQ(index.index(), fresh) << "step " << step;
        }
    }
    EXPECT_EQ(index.index(), LineIndex(text));
    EXPECT_EQ(index.start(0), std::nullopt);
    EXPECT_EQ(index.range(index.lineCount() + 1), std::nullopt);
    // Numbers that do not fit rebuild from the whole text.
    index.apply({0, 1}, 5, text.size(), read);
    EXPECT_EQ(index.index(), LineIndex(text));
}

TEST(CursorPositionTest, Scanning)
{
    struct Case {
        const char* name;
        std::u16string_view text;
        qsizetype offset;
        CursorPosition expected;
    };
    const Case cases[] = {
        {"start", u"abc"sv, 0, {1, 1}},
        {"negative", u"abc"sv, -3, {1, 1}},
        {"end", u"abc"sv, 3, {1, 4}},
        {"beyond", u"ab\ncd"sv, 99, {2, 3}},
        {"inside crlf", u"a\r\nb"sv, 2, {1, 2}},
        {"after crlf", u"a\r\nb"sv, 3, {2, 1}},
        {"inside surrogate pair", u"😀b"sv, 1, {1, 1}},
        {"after surrogate pair", u"😀b"sv, 2, {1, 2}},
        {"combining mark is one column", u"e\u0301x"sv, 2, {1, 2}},
        {"inside combining sequence", u"e\u0301x"sv, 1, {1, 1}},
        {"every kind of break", u"a\vb\fc\rd\u0085e\u2028f\u2029g"sv, 13, {7, 2}},
        {"cr cr lf", u"\r\r\nx"sv, 4, {3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = q(c.text);
        EXPECT_EQ(CursorPosition::at(c.offset, text), c.expected);
        EXPECT_EQ(CursorPosition::at(c.offset, LineIndex(text), text), c.expected);
    }
}

// An index of another text still gives a position without reading outside the text; one whose line start
// lies beyond the offset is bypassed.
TEST(CursorPositionTest, IndexThatDoesNotFit)
{
    const QString text = q(u"ab\ncd\nef"sv);
    const LineIndex other{QStringLiteral("a\nb\nc\nd\ne\nf\ng\n")};
    EXPECT_EQ(CursorPosition::at(7, other, text), (CursorPosition{4, 2}));
    EXPECT_EQ(CursorPosition::at(40, other, text), (CursorPosition{5, 1}));
    LineIndex broken;
    broken.starts = {5};
    broken.length = 8;
    EXPECT_EQ(CursorPosition::at(4, broken, text), (CursorPosition{2, 2}));
    broken.starts = {0, 7, 3};
    EXPECT_EQ(CursorPosition::at(8, broken, text), CursorPosition::at(8, text));
}
