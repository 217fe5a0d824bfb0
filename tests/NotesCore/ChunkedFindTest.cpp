#include <optional>

#include <gtest/gtest.h>

#include "NotesCore/ChunkedFind.h"
#include "NotesCore/FindReplace.h"

using namespace qv::notes;

namespace {

using Direction = ChunkedFind::Direction;

struct Searched {
    std::optional<TextRange> match;
    int windows = 0;
};

// Reads each window the search asks for from `text`, as the editor reads its surface.
Searched run(const QString& text, const QString& query, FindOptions options, Direction direction, qsizetype from,
             qsizetype chunk)
{
    ChunkedFind find(query, options, direction, from, text.size(), chunk);
    Searched r;
    while (!find.isDone()) {
        const TextRange w = find.window();
        find.step(QStringView(text).sliced(w.location, w.length));
        ++r.windows;
    }
    r.match = find.result();
    return r;
}

// A text far longer than one window, with a few matches placed where they cross the windows' edges.
QString filler(qsizetype units)
{
    QString text;
    while (text.size() < units)
        text += QStringLiteral("l\u00F6rem ipsum \U0001F600 dol\u00F6r ");
    text.truncate(units);
    return text;
}

}  // namespace

TEST(ChunkedFindTest, findsWhatTheWholeTextSearchFindsAcrossWindows)
{
    struct Case {
        const char* name;
        QString text;
        QString query;
        FindOptions options;
        Direction direction;
        qsizetype from;
        std::optional<TextRange> expected;
    };
    QString straddling = filler(2000);
    straddling.replace(126, 6, QStringLiteral("NEEDLE"));  // across the first chunk's end (128 units)
    QString atEnd = filler(2000);
    atEnd.replace(1994, 6, QStringLiteral("needle"));
    QString both = filler(2000);
    both.replace(10, 6, QStringLiteral("needle"));
    both.replace(1500, 6, QStringLiteral("needle"));
    QString folded = filler(3000);
    folded.replace(2399, 7, QStringLiteral(" \u00C9COLE!"));
    const Case cases[] = {
        {"a match across a chunk's edge",
         straddling,
         QStringLiteral("needle"),
         {false, false, true},
         Direction::forward,
         0,
         TextRange{126, 6}},
        {"the same backwards",
         straddling,
         QStringLiteral("needle"),
         {false, false, true},
         Direction::backward,
         2000,
         TextRange{126, 6}},
        {"a match ending the text",
         atEnd,
         QStringLiteral("needle"),
         {true, false, false},
         Direction::forward,
         3,
         TextRange{1994, 6}},
        {"wrapping forward to a match before the offset",
         both,
         QStringLiteral("needle"),
         {false, false, true},
         Direction::forward,
         1600,
         TextRange{10, 6}},
        {"not wrapping forward",
         both,
         QStringLiteral("needle"),
         {false, false, false},
         Direction::forward,
         1600,
         std::nullopt},
        {"wrapping backward to a match after the offset",
         both,
         QStringLiteral("needle"),
         {false, false, true},
         Direction::backward,
         5,
         TextRange{1500, 6}},
        {"case folded beyond ASCII",
         folded,
         QStringLiteral("\u00E9cole"),
         {false, false, true},
         Direction::forward,
         0,
         TextRange{2400, 5}},
        {"case kept beyond ASCII",
         folded,
         QStringLiteral("\u00E9cole"),
         {true, false, true},
         Direction::forward,
         0,
         std::nullopt},
        {"whole words at a window's edge",
         folded,
         QStringLiteral("\u00E9cole"),
         {false, true, true},
         Direction::backward,
         0,
         TextRange{2400, 5}},
    };
    // The text is read a window at a time, never whole.
    EXPECT_GT(run(atEnd, QStringLiteral("needle"), {true, false, false}, Direction::forward, 3, 128).windows, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Searched r = run(c.text, c.query, c.options, c.direction, c.from, 128);
        EXPECT_EQ(r.match, c.expected);
        const auto whole = c.direction == Direction::forward
                               ? FindReplace::nextFromUTF16(c.text, c.query, c.from, c.options)
                               : FindReplace::previousFromUTF16(c.text, c.query, c.from, c.options);
        EXPECT_EQ(whole, c.expected);
    }
}

// From every offset, in both directions and with every option, with windows so small that matches, surrogate pairs and
// composed characters keep falling across their edges: the same match the whole-text search gives.
TEST(ChunkedFindTest, agreesWithTheWholeTextSearchFromEveryOffset)
{
    const QString text =
        QStringLiteral("Stra\u00DFe cat e\u0301cat \U0001F600CAT catcat c\u00C0t Cat. \u00C9cole cat\u00E9 cat");
    const QString queries[] = {QStringLiteral("cat"), QStringLiteral("\u00E9"), QStringLiteral("atc"),
                               QStringLiteral("\U0001F600C"), QStringLiteral("\u00E9cole")};
    for (const QString& query : queries) {
        for (int bits = 0; bits < 8; ++bits) {
            const FindOptions options{bool(bits & 1), bool(bits & 2), bool(bits & 4)};
            for (const Direction direction : {Direction::forward, Direction::backward}) {
                for (qsizetype from = 0; from <= text.size(); ++from) {
                    SCOPED_TRACE(testing::Message() << query.toStdString() << " options " << bits << " from " << from
                                                    << (direction == Direction::forward ? " forward" : " backward"));
                    const auto whole = direction == Direction::forward
                                           ? FindReplace::nextFromUTF16(text, query, from, options)
                                           : FindReplace::previousFromUTF16(text, query, from, options);
                    EXPECT_EQ(run(text, query, options, direction, from, 1).match, whole);
                }
            }
        }
    }
}

TEST(ChunkedFindTest, tellsAMatchFromAnOccurrenceWhoseNeighboursRefuseIt)
{
    const QString text = QStringLiteral("a cat, concat, CAT");
    EXPECT_TRUE(isMatchAt(text, 0, {2, 3}, u"cat", {false, true, true}));
    EXPECT_FALSE(isMatchAt(text, 0, {10, 3}, u"cat", {false, true, true}));
    EXPECT_TRUE(isMatchAt(QStringView(text).sliced(5), 5, {10, 3}, u"cat", {false, false, true}));
    EXPECT_FALSE(isMatchAt(text, 0, {11, 3}, u"cat", {false, false, true}));
    EXPECT_FALSE(isMatchAt(text, 0, {15, 3}, u"cat", {true, false, true}));
    EXPECT_FALSE(isMatchAt(text, 0, {2, 2}, u"cat", {false, false, true}));
}
