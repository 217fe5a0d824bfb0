#include <gtest/gtest.h>

#include <QTimeZone>

#include "Clipboard/RelativeTime.h"

namespace qv::clipboard {
namespace {

// A Wednesday afternoon.
const QDateTime kRelativeNow(QDate(2026, 12, 16), QTime(15, 0), QTimeZone::utc());

TEST(RelativeTimeTest, NamesTheTimeByHowLongAgoAndWhichDay)
{
    const struct {
        const char* name;
        QDateTime date;
        const char* en;
        const char* ptBR;
    } cases[] = {
        {"now", kRelativeNow, "Just now", "Agora há pouco"},
        {"seconds", kRelativeNow.addSecs(-59), "Just now", "Agora há pouco"},
        {"ahead of now", kRelativeNow.addSecs(3600), "Just now", "Agora há pouco"},
        {"one minute", kRelativeNow.addSecs(-60), "1 min ago", "Há 1 min"},
        {"minutes", kRelativeNow.addSecs(-59 * 60 - 59), "59 min ago", "Há 59 min"},
        {"an hour", kRelativeNow.addSecs(-3600), "1 h ago", "Há 1 h"},
        {"since midnight", QDateTime(QDate(2026, 12, 16), QTime(0, 0), QTimeZone::utc()), "15 h ago", "Há 15 h"},
        {"yesterday, less than a day ago", QDateTime(QDate(2026, 12, 15), QTime(23, 59), QTimeZone::utc()), "Yesterday",
         "Ontem"},
        {"yesterday morning", QDateTime(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc()), "Yesterday", "Ontem"},
        {"two days", QDateTime(QDate(2026, 12, 14), QTime(23, 0), QTimeZone::utc()), "Monday", "Segunda-feira"},
        {"six days", QDateTime(QDate(2026, 12, 10), QTime(1, 0), QTimeZone::utc()), "Thursday", "Quinta-feira"},
        {"a week", QDateTime(QDate(2026, 12, 9), QTime(23, 0), QTimeZone::utc()), "Dec 9, 2026", "09/12/2026"},
        {"years", QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()), "Jan 1, 2001", "01/01/2001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RelativeTime::format(c.date, kRelativeNow, QStringLiteral("en")), QString::fromUtf8(c.en));
        EXPECT_EQ(RelativeTime::format(c.date, kRelativeNow, QStringLiteral("pt-BR")), QString::fromUtf8(c.ptBR));
    }
    // Days are those of now's zone: 23:30 UTC of the 15th is 00:30 of the 16th in UTC+1.
    const QDateTime lateEvening(QDate(2026, 12, 15), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(RelativeTime::format(lateEvening, kRelativeNow, QStringLiteral("en")), QStringLiteral("Yesterday"));
    EXPECT_EQ(RelativeTime::format(lateEvening, kRelativeNow.toTimeZone(QTimeZone(3600)), QStringLiteral("en")),
              QStringLiteral("15 h ago"));
}

}  // namespace
}  // namespace qv::clipboard
