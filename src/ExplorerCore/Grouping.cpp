#include "ExplorerCore/Grouping.h"

#include <algorithm>
#include <numeric>

#include <QCollator>
#include <QDateTime>
#include <QHash>

#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/KindText.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

namespace {

// Where a group stands: by rank first, then by `order` (dates: newest first), then by its title in the locale.
struct Bucket {
    QString id;
    QString title;
    int rank = 0;
    qint64 order = 0;
};

class Titles {
public:
    explicit Titles(const QLocale& locale) : m_language(locale.bcp47Name()) {}
    QString operator()(const QString& key) const { return L::string(key, m_language); }
    const QString& language() const { return m_language; }

private:
    QString m_language;
};

QString displayed(const FileEntry& entry)
{
    return entry.displayName.isEmpty() ? entry.name : entry.displayName;
}

bool groupingIsFolder(const FileEntry& entry)
{
    return entry.isDirectory && !entry.isPackage;
}

Bucket nameBucket(const FileEntry& entry, const QLocale& locale)
{
    const QString text = displayed(entry);
    if (text.isEmpty())
        return {QStringLiteral("name:#"), QStringLiteral("#"), 2, 0};
    const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : char32_t(text.at(0).unicode());
    if (QChar::isDigit(first))
        return {QStringLiteral("name:0–9"), QStringLiteral("0–9"), 1, 0};
    if (!QChar::isLetter(first))
        return {QStringLiteral("name:#"), QStringLiteral("#"), 2, 0};
    const CharacterBoundaries characters(text);
    const QString key = KindText::capitalizingFirstLetter(text.left(characters.following(0)), locale);
    return {QStringLiteral("name:") + key, key, 0, 0};
}

enum class DateBucket { today, yesterday, earlierThisWeek, lastWeek, earlierThisMonth, lastMonth, earlierThisYear };

QString dateBucketName(DateBucket bucket)
{
    switch (bucket) {
    case DateBucket::today:
        return QStringLiteral("today");
    case DateBucket::yesterday:
        return QStringLiteral("yesterday");
    case DateBucket::earlierThisWeek:
        return QStringLiteral("earlierThisWeek");
    case DateBucket::lastWeek:
        return QStringLiteral("lastWeek");
    case DateBucket::earlierThisMonth:
        return QStringLiteral("earlierThisMonth");
    case DateBucket::lastMonth:
        return QStringLiteral("lastMonth");
    case DateBucket::earlierThisYear:
        return QStringLiteral("earlierThisYear");
    }
    return {};
}

class DateBuckets {
public:
    DateBuckets(QString field, WallClock::time_point now, const QLocale& locale, const Grouping::Calendar& calendar,
                const Titles& titles)
        : m_field(std::move(field)), m_calendar(calendar), m_titles(titles)
    {
        m_today = localDate(now);
        const int weekday = m_today.dayOfWeek(m_calendar.calendar);
        const int firstDay = int(locale.firstDayOfWeek());
        m_weekStart = m_today.addDays(-((weekday - firstDay + 7) % 7));
        m_lastWeekStart = m_weekStart.addDays(-7);
        const QCalendar::YearMonthDay today = m_calendar.calendar.partsFromDate(m_today);
        m_year = today.year;
        m_month = today.month;
        if (m_month > 1) {
            m_lastMonthYear = m_year;
            m_lastMonth = m_month - 1;
        } else {
            m_lastMonthYear = m_year - 1;
            m_lastMonth = m_calendar.calendar.monthsInYear(m_lastMonthYear);
        }
    }

    // The weeks and last month reach back over a new year, so they are tried before the year groups.
    Bucket bucket(const std::optional<WallClock::time_point>& date) const
    {
        const QDate day = date ? localDate(*date) : QDate();
        if (!day.isValid())
            return {m_field + QStringLiteral(":noDate"), m_titles(QStringLiteral("explorer.group.date.noDate")), 2, 0};
        const QCalendar::YearMonthDay parts = m_calendar.calendar.partsFromDate(day);
        if (day >= m_today && parts.year == m_year)
            return named(DateBucket::today);
        if (day == m_today.addDays(-1))
            return named(DateBucket::yesterday);
        if (day >= m_weekStart && day < m_today)
            return named(DateBucket::earlierThisWeek);
        if (day >= m_lastWeekStart && day < m_today)
            return named(DateBucket::lastWeek);
        if (parts.year == m_year && parts.month == m_month && day < m_today)
            return named(DateBucket::earlierThisMonth);
        if (parts.year == m_lastMonthYear && parts.month == m_lastMonth)
            return named(DateBucket::lastMonth);
        if (parts.year == m_year && day < m_today)
            return named(DateBucket::earlierThisYear);
        const QString year = QString::number(parts.year);
        return {m_field + u':' + year, year, 1, -qint64(parts.year)};
    }

private:
    QDate localDate(WallClock::time_point t) const
    {
        return QDateTime::fromMSecsSinceEpoch(toEpochMilliseconds(t), m_calendar.timeZone).date();
    }

    Bucket named(DateBucket bucket) const
    {
        const QString name = dateBucketName(bucket);
        return {m_field + u':' + name, m_titles(QStringLiteral("explorer.group.date.") + name), 0, qint64(bucket)};
    }

    QString m_field;
    const Grouping::Calendar& m_calendar;
    const Titles& m_titles;
    QDate m_today;
    QDate m_weekStart;
    QDate m_lastWeekStart;
    int m_year = 0;
    int m_month = 0;
    int m_lastMonthYear = 0;
    int m_lastMonth = 0;
};

Bucket sizeBucket(const FileEntry& entry, const Titles& titles)
{
    static const char* const names[] = {"folders",   "zero",    "upTo100KB", "upTo1MB",
                                        "upTo100MB", "upTo1GB", "over1GB",   "none"};
    const int index = [&] {
        if (groupingIsFolder(entry))
            return 0;
        if (!entry.size || *entry.size < 0)
            return 7;
        const qint64 size = *entry.size;
        if (size == 0)
            return 1;
        if (size <= 100'000)
            return 2;
        if (size <= 1'000'000)
            return 3;
        if (size <= 100'000'000)
            return 4;
        if (size <= 1'000'000'000)
            return 5;
        return 6;
    }();
    const QString name = QString::fromLatin1(names[index]);
    return {QStringLiteral("size:") + name, titles(QStringLiteral("explorer.group.size.") + name), 0, index};
}

}  // namespace

QList<ItemGroup> Grouping::apply(const QList<FileEntry>& given, GroupField field, ListingSortOrder sort,
                                 WallClock::time_point now, const QLocale& locale, const Calendar& calendar,
                                 bool presorted)
{
    const QList<FileEntry> entries = presorted ? given
                                               : DirectoryListing::apply(given, ListingFilter{true, true}, sort,
                                                                         DirectoryListing::SystemFilterScope::entry);
    if (field == GroupField::none)
        return {ItemGroup{QString(), QString(), entries}};

    const Titles titles(locale);
    const KindText::Labels labels(titles(QStringLiteral("explorer.kind.folder")),
                                  titles(QStringLiteral("explorer.kind.file")));
    const DateBuckets created(QStringLiteral("created"), now, locale, calendar, titles);
    const DateBuckets modified(QStringLiteral("modified"), now, locale, calendar, titles);

    // Buckets in order of first appearance, each with its entries in the given order.
    QList<Bucket> buckets;
    QList<QList<FileEntry>> members;
    QHash<QString, qsizetype> byId;
    const auto add = [&](Bucket bucket, const FileEntry& entry) {
        auto it = byId.constFind(bucket.id);
        if (it == byId.constEnd()) {
            it = byId.insert(bucket.id, buckets.size());
            buckets.append(std::move(bucket));
            members.append(QList<FileEntry>());
        }
        members[*it].append(entry);
    };

    QHash<QString, QString> kindTitles;
    for (const FileEntry& entry : entries) {
        switch (field) {
        case GroupField::none:
            break;
        case GroupField::name:
            add(nameBucket(entry, locale), entry);
            break;
        case GroupField::created:
            add(created.bucket(entry.created), entry);
            break;
        case GroupField::modified:
            add(modified.bucket(entry.modified), entry);
            break;
        case GroupField::size:
            add(sizeBucket(entry, titles), entry);
            break;
        case GroupField::kind: {
            const QString key = DirectoryListing::kindKey(entry);
            auto title = kindTitles.constFind(key);
            if (title == kindTitles.constEnd())
                title = kindTitles.insert(key, KindText::text(entry, locale, labels));
            add({QStringLiteral("kind:") + key, *title, groupingIsFolder(entry) ? 0 : 1, 0}, entry);
            break;
        }
        case GroupField::tags: {
            QStringList tags;
            for (const QString& tag : entry.tags)
                if (!tag.isEmpty() && !tags.contains(tag))
                    tags.append(tag);
            if (tags.isEmpty())
                add({QStringLiteral("tags:"), titles(QStringLiteral("explorer.group.tags.none")), 1, 0}, entry);
            for (const QString& tag : tags)
                add({QStringLiteral("tags:") + tag, tag, 0, 0}, entry);
            break;
        }
        }
    }

    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<qsizetype> order(buckets.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const Bucket& x = buckets[a];
        const Bucket& y = buckets[b];
        if (x.rank != y.rank)
            return x.rank < y.rank;
        if (x.order != y.order)
            return x.order < y.order;
        if (const int c = collator.compare(x.title, y.title); c != 0)
            return c < 0;
        return x.id < y.id;
    });
    QList<ItemGroup> groups;
    groups.reserve(order.size());
    for (qsizetype i : order)
        groups.append(ItemGroup{buckets[i].id, buckets[i].title, std::move(members[i])});
    return groups;
}

}  // namespace qv::explorer
