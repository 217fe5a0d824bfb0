#include <gtest/gtest.h>

#include <QTimeZone>

#include "NotesCore/DateTimeStamp.h"
#include "NotesCore/GoToLine.h"
#include "NotesCore/LargeFileGuard.h"
#include "NotesCore/StatusBarCounts.h"
#include "NotesCore/WordCount.h"

using namespace qv;
using namespace qv::notes;

TEST(GoToLineTest, Parsing)
{
    struct Case {
        const char16_t* field;
        qsizetype lines;
        std::optional<qsizetype> expected;
    };
    const Case cases[] = {
        {u" 12 ", 12, 12},
        {u"\t12\u00A0\u2003", 40, 12},
        {u"0", 12, 1},
        {u"999999", 10, 10},
        {u"5", 0, 1},
        {u"", 10, std::nullopt},
        {u"   ", 10, std::nullopt},
        {u"+3", 10, std::nullopt},
        {u"-3", 10, std::nullopt},
        {u"1 2", 10, std::nullopt},
        {u"12a", 10, std::nullopt},
        {u"12\n", 10, std::nullopt},
        {u"\u0661\u0662", 10, std::nullopt},
        {u"\uFF11", 10, std::nullopt},
        {u"9223372036854775807", 10, 10},
        {u"9223372036854775808", 10, std::nullopt},
        {u"99999999999999999999999", 10, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString field = QString::fromUtf16(c.field);
        SCOPED_TRACE(field.toStdString());
        EXPECT_EQ(GoToLine::parse(field, c.lines), c.expected);
    }
}

TEST(WordCountTest, Counting)
{
    struct Case {
        const char16_t* text;
        qsizetype words;
    };
    const Case cases[] = {
        {u"", 0},
        {u"hello, world", 2},
        {u"don't e-mail snake_case l\u2019eau", 4},
        {u"3.14", 2},
        {u"x_y", 1},
        {u"x__y", 2},
        {u"a--b", 2},
        {u"a- b", 2},
        {u"-a", 1},
        {u"a-", 1},
        {u"'''", 0},
        {u"\u0301", 1},    // a mark after nothing starts a word
        {u"a \u0301", 2},  // and after a blank too
        {u"cafe\u0301 na\u00EFve", 2},
        {u"\u4E2D\u6587 \u0661\u0662", 2},  // ideographs and Arabic-Indic digits
        {u"\u2167 \u00BD", 2},              // letter-like number and a fraction have numeric types
        {u"😀 ok", 1},
        {u"\U0001D400\U0001D401", 1},  // mathematical letters beyond the BMP
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(WordCount::count(text), c.words);
    }
    EXPECT_TRUE(WordCount::countsInline(262144));
    EXPECT_FALSE(WordCount::countsInline(262145));
}

TEST(TextCountsTest, StatusKeysAndFileSizeLimits)
{
    EXPECT_EQ(StatusBarCounts::key(QStringLiteral("notes.status.words"), 1), QStringLiteral("notes.status.words.one"));
    EXPECT_EQ(StatusBarCounts::key(QStringLiteral("notes.status.words"), 0), QStringLiteral("notes.status.words"));
    EXPECT_EQ(StatusBarCounts::key(QStringLiteral("notes.status.characters"), 2),
              QStringLiteral("notes.status.characters"));

    EXPECT_FALSE(LargeFileGuard::shouldWarn(52428800));
    EXPECT_TRUE(LargeFileGuard::shouldWarn(52428801));
    EXPECT_TRUE(LargeFileGuard::shouldWarn(536870912));
    EXPECT_FALSE(LargeFileGuard::shouldWarn(536870913));
    EXPECT_FALSE(LargeFileGuard::isRefused(536870912));
    EXPECT_TRUE(LargeFileGuard::isRefused(536870913));
}

TEST(TextCountsTest, DateTimeStamp)
{
    const QDateTime utc(QDate(2026, 2, 3), QTime(14, 5, 9), QTimeZone::utc());
    const auto t = WallClock::time_point(std::chrono::milliseconds(utc.toMSecsSinceEpoch()));
    EXPECT_EQ(DateTimeStamp::text(t, QTimeZone::utc()), QStringLiteral("14:05:09 03/02/2026"));
    EXPECT_EQ(DateTimeStamp::text(t, QTimeZone(3600 * -3)), QStringLiteral("11:05:09 03/02/2026"));
    EXPECT_EQ(DateTimeStamp::text(t, QTimeZone(3600 * 10)), QStringLiteral("00:05:09 04/02/2026"));
}
