#pragma once

#include <QCalendar>
#include <QList>
#include <QLocale>
#include <QTimeZone>

#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/GroupField.h"
#include "ExplorerCore/ItemGroup.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer {

/// Splits a sorted listing into titled groups. Pure, any thread; titles come from the strings tables in the
/// locale's language and are ordered by the locale's collation. Entries keep their given order inside a group.
///
/// Dates fall into buckets against `now` in the calendar and time zone given: today, yesterday, earlier this
/// week (the week starts on the locale's first day), last week, earlier this month, last month, earlier this
/// year, one group per other year, then no date; the first bucket that holds a date takes it, and a date later
/// than today but within this year counts as today. Sizes use decimal units.
class Grouping final {
public:
    Grouping() = delete;

    struct Calendar {
        QCalendar calendar;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    /// Entries are ordered as the listing orders them (everything shown) unless `presorted` says they already are.
    static QList<ItemGroup> apply(const QList<FileEntry>& entries, GroupField field, ListingSortOrder sort,
                                  WallClock::time_point now, const QLocale& locale, const Calendar& calendar,
                                  bool presorted);
};

}  // namespace qv::explorer
