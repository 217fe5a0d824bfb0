// Grouping a listing: date buckets against an injected now, calendar, zone and locale (their borders
// included), first letters, kinds, size buckets, tags with an item in two groups, and sorted or unsorted input.
#include <algorithm>
#include <limits>
#include <vector>

#include <QCollator>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/Grouping.h"
#include "ExplorerCore/KindText.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::explorer;
using qv::WallClock;

namespace {

FileEntry file(const QString& name)
{
    FileEntry e;
    e.id = QStringLiteral("/g/") + name;
    e.name = name;
    e.displayName = name;
    return e;
}

FileEntry folder(const QString& name)
{
    FileEntry e = file(name);
    e.isDirectory = true;
    return e;
}

WallClock::time_point utc(const char* iso)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(t.isValid()) << iso;
    return WallClock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

FileEntry dated(const QString& name, std::optional<WallClock::time_point> date)
{
    FileEntry e = file(name);
    e.modified = date;
    e.created = date;
    return e;
}

struct Want {
    QString id;
    QString title;
    QStringList names;
};

QString en(const char* key)
{
    return qv::L::string(QString::fromLatin1(key), QStringLiteral("en"));
}

void expectGroups(const QList<ItemGroup>& got, const std::vector<Want>& want)
{
    ASSERT_EQ(size_t(got.size()), want.size()) << [&] {
        std::string ids;
        for (const ItemGroup& g : got)
            ids += g.id.toStdString() + " ";
        return ids;
    }();
    for (size_t i = 0; i < want.size(); ++i) {
        const ItemGroup& g = got[qsizetype(i)];
        EXPECT_EQ(g.id, want[i].id) << i;
        EXPECT_EQ(g.title, want[i].title) << i;
        QStringList names;
        for (const FileEntry& e : g.entries)
            names.append(e.name);
        EXPECT_EQ(names, want[i].names) << qPrintable(want[i].id);
    }
}

const Grouping::Calendar utcGregorian{QCalendar(QCalendar::System::Gregorian), QTimeZone(0)};

QList<ItemGroup> grouped(const QList<FileEntry>& entries, GroupField field, const char* now, const QLocale& locale,
                         const Grouping::Calendar& calendar = utcGregorian)
{
    return Grouping::apply(entries, field, ListingSortOrder{SortField::modified, false}, utc(now), locale, calendar,
                           true);
}

}  // namespace

TEST(GroupingTest, DateBucketsAndTheirBorders)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);   // weeks start on Sunday
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);  // weeks start on Monday
    const QList<FileEntry> march{
        dated("future-this-year", utc("2026-04-01T00:00:00Z")),
        dated("today-last-second", utc("2026-03-25T23:59:59Z")),
        dated("today-first-second", utc("2026-03-25T00:00:00Z")),
        dated("yesterday-last-second", utc("2026-03-24T23:59:59Z")),
        dated("yesterday-first-second", utc("2026-03-24T00:00:00Z")),
        dated("monday", utc("2026-03-23T10:00:00Z")),
        dated("sunday", utc("2026-03-22T10:00:00Z")),
        dated("saturday-before", utc("2026-03-21T23:59:59Z")),
        dated("sunday-before", utc("2026-03-15T00:00:00Z")),
        dated("fourteenth", utc("2026-03-14T23:59:59Z")),
        dated("first", utc("2026-03-01T00:00:00Z")),
        dated("february-last", utc("2026-02-28T23:59:59Z")),
        dated("february-first", utc("2026-02-01T00:00:00Z")),
        dated("january-last", utc("2026-01-31T23:59:59Z")),
        dated("new-year", utc("2026-01-01T00:00:00Z")),
        dated("old-year-end", utc("2025-12-31T23:59:59Z")),
        dated("older", utc("2019-06-01T00:00:00Z")),
        dated("next-year", utc("2027-01-01T00:00:00Z")),
        dated("undated", std::nullopt),
    };
    expectGroups(
        grouped(march, GroupField::modified, "2026-03-25T12:00:00Z", us),
        {
            {"modified:today",
             en("explorer.group.date.today"),
             {"future-this-year", "today-last-second", "today-first-second"}},
            {"modified:yesterday",
             en("explorer.group.date.yesterday"),
             {"yesterday-last-second", "yesterday-first-second"}},
            {"modified:earlierThisWeek", en("explorer.group.date.earlierThisWeek"), {"monday", "sunday"}},
            {"modified:lastWeek", en("explorer.group.date.lastWeek"), {"saturday-before", "sunday-before"}},
            {"modified:earlierThisMonth", en("explorer.group.date.earlierThisMonth"), {"fourteenth", "first"}},
            {"modified:lastMonth", en("explorer.group.date.lastMonth"), {"february-last", "february-first"}},
            {"modified:earlierThisYear", en("explorer.group.date.earlierThisYear"), {"january-last", "new-year"}},
            {"modified:2027", "2027", {"next-year"}},
            {"modified:2025", "2025", {"old-year-end"}},
            {"modified:2019", "2019", {"older"}},
            {"modified:noDate", en("explorer.group.date.noDate"), {"undated"}},
        });

    // A week from Monday moves Sunday the 22nd into last week and Sunday the 15th out of it.
    const auto gbGroups = grouped(march, GroupField::created, "2026-03-25T12:00:00Z", gb);
    ASSERT_GE(gbGroups.size(), 5);
    EXPECT_EQ(gbGroups[2].id, "created:earlierThisWeek");
    EXPECT_EQ(gbGroups[2].entries.size(), 1);
    EXPECT_EQ(gbGroups[3].id, "created:lastWeek");
    EXPECT_EQ(gbGroups[3].entries.size(), 2);
    EXPECT_EQ(gbGroups[4].id, "created:earlierThisMonth");
    EXPECT_EQ(gbGroups[4].entries.size(), 3);

    // Early January: last week and last month reach into the old year before its year group starts.
    const QList<FileEntry> january{
        dated("jan-2", utc("2026-01-02T12:00:00Z")),  dated("dec-28", utc("2025-12-28T00:00:00Z")),
        dated("dec-27", utc("2025-12-27T23:59:59Z")), dated("dec-1", utc("2025-12-01T00:00:00Z")),
        dated("nov-30", utc("2025-11-30T23:59:59Z")),
    };
    expectGroups(grouped(january, GroupField::modified, "2026-01-07T08:00:00Z", us),
                 {
                     {"modified:lastWeek", en("explorer.group.date.lastWeek"), {"jan-2", "dec-28"}},
                     {"modified:lastMonth", en("explorer.group.date.lastMonth"), {"dec-27", "dec-1"}},
                     {"modified:2025", "2025", {"nov-30"}},
                 });

    // The day is the calendar's, in its zone: 02:00 UTC is still yesterday five hours west.
    const Grouping::Calendar west{QCalendar(QCalendar::System::Gregorian), QTimeZone(-5 * 3600)};
    expectGroups(
        grouped({dated("late", utc("2026-03-25T02:00:00Z"))}, GroupField::modified, "2026-03-25T12:00:00Z", us, west),
        {{"modified:yesterday", en("explorer.group.date.yesterday"), {"late"}}});
}

TEST(GroupingTest, FirstLettersKindsSizesAndTags)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const char* now = "2026-03-25T12:00:00Z";
    expectGroups(grouped({file("banana"), file("42 things"), file("émile"), file("_notes"), file("Apple"),
                          file("ábaco"), file("avocado"), file("😀 smile"), file("")},
                         GroupField::name, now, us),
                 {
                     {"name:A", "A", {"Apple", "avocado"}},
                     {"name:Á", "Á", {"ábaco"}},
                     {"name:B", "B", {"banana"}},
                     {"name:É", "É", {"émile"}},
                     {"name:0–9", "0–9", {"42 things"}},
                     {"name:#", "#", {"_notes", "😀 smile", ""}},
                 });

    const auto sized = [](const char* name, std::optional<qint64> size) {
        FileEntry e = file(QString::fromLatin1(name));
        e.size = size;
        return e;
    };
    FileEntry package = folder("bundle.app");
    package.isPackage = true;
    package.size = 5;
    expectGroups(grouped({sized("none", std::nullopt), sized("negative", -5), sized("zero", 0), sized("one", 1),
                          sized("100k", 100'000), sized("100k+1", 100'001), sized("1M", 1'000'000),
                          sized("1M+1", 1'000'001), sized("100M", 100'000'000), sized("100M+1", 100'000'001),
                          sized("1G", 1'000'000'000), sized("1G+1", 1'000'000'001),
                          sized("max", std::numeric_limits<qint64>::max()), folder("dir"), package},
                         GroupField::size, now, us),
                 {
                     {"size:folders", en("explorer.group.size.folders"), {"dir"}},
                     {"size:zero", en("explorer.group.size.zero"), {"zero"}},
                     {"size:upTo100KB", en("explorer.group.size.upTo100KB"), {"one", "100k", "bundle.app"}},
                     {"size:upTo1MB", en("explorer.group.size.upTo1MB"), {"100k+1", "1M"}},
                     {"size:upTo100MB", en("explorer.group.size.upTo100MB"), {"1M+1", "100M"}},
                     {"size:upTo1GB", en("explorer.group.size.upTo1GB"), {"100M+1", "1G"}},
                     {"size:over1GB", en("explorer.group.size.over1GB"), {"1G+1", "max"}},
                     {"size:none", en("explorer.group.size.none"), {"none", "negative"}},
                 });

    const auto tagged = [](const char* name, QStringList tags) {
        FileEntry e = file(QString::fromLatin1(name));
        e.tags = std::move(tags);
        return e;
    };
    expectGroups(
        grouped({tagged("a", {"red", "Blue"}), tagged("b", {"Blue"}), tagged("c", {}), tagged("d", {"red", "red", ""})},
                GroupField::tags, now, us),
        {
            {"tags:Blue", "Blue", {"a", "b"}},
            {"tags:red", "red", {"a", "d"}},
            {"tags:", en("explorer.group.tags.none"), {"c"}},
        });

    FileEntry text = file("notes.txt");
    text.contentType = QStringLiteral("text/plain");
    FileEntry image = file("photo.png");
    image.contentType = QStringLiteral("image/png");
    const QList<FileEntry> kinds{text, file("blob"), folder("docs"), image, folder("art")};
    const auto byKind = grouped(kinds, GroupField::kind, now, us);
    ASSERT_EQ(byKind.size(), 4);
    EXPECT_EQ(byKind[0].id, QStringLiteral("kind:\u0001folder"));
    EXPECT_EQ(byKind[0].title, en("explorer.kind.folder"));
    EXPECT_EQ(byKind[0].entries.size(), 2);
    const KindText::Labels labels(en("explorer.kind.folder"), en("explorer.kind.file"));
    QCollator collator(us);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 1; i < byKind.size(); ++i) {
        EXPECT_EQ(byKind[i].title, KindText::text(byKind[i].entries.first(), us, labels));
        EXPECT_EQ(byKind[i].id, QStringLiteral("kind:") + DirectoryListing::kindKey(byKind[i].entries.first()));
        if (i > 1) {
            EXPECT_LE(collator.compare(byKind[i - 1].title, byKind[i].title), 0);
        }
    }

    expectGroups(grouped(kinds, GroupField::none, now, us),
                 {{"", "", {"notes.txt", "blob", "docs", "photo.png", "art"}}});
    expectGroups(grouped({}, GroupField::none, now, us), {{"", "", {}}});
    EXPECT_TRUE(grouped({}, GroupField::tags, now, us).isEmpty());
}

TEST(GroupingTest, UnsortedInputIsSortedFirst)
{
    QList<FileEntry> entries;
    for (int i = 0; i < 40; ++i) {
        FileEntry e = i % 7 == 0 ? folder(QStringLiteral("dir %1").arg(i)) : file(QStringLiteral("item %1").arg(i));
        e.size = (i * 7919) % 5'000'000;
        e.tags = i % 3 == 0 ? QStringList{"x", "y"} : QStringList{"y"};
        entries.append(e);
    }
    const ListingSortOrder sort{SortField::size, false};
    const QList<FileEntry> sorted =
        DirectoryListing::apply(entries, ListingFilter{true, true}, sort, DirectoryListing::SystemFilterScope::entry);
    QList<FileEntry> shuffled = entries;
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const auto now = utc("2026-03-25T12:00:00Z");
    for (GroupField field : qv::allCases<GroupField>()) {
        SCOPED_TRACE(qPrintable(qv::rawString(field)));
        EXPECT_EQ(Grouping::apply(shuffled, field, sort, now, us, utcGregorian, false),
                  Grouping::apply(sorted, field, sort, now, us, utcGregorian, true));
    }
}
