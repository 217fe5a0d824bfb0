#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace qv::clipboard {

/// When an item was captured, as the panel's rows say it: moments ago, minutes, hours today, yesterday, a weekday
/// within the last week, then a date. Calendar days are those of `now`'s time zone. Texts from the strings tables.
class RelativeTime final {
public:
    static constexpr qint64 momentSeconds = 60;

    /// `language` chooses the table, as `qv::L::string` does.
    static QString format(const QDateTime& date, const QDateTime& now,
                          const std::optional<QString>& language = std::nullopt);
};

}  // namespace qv::clipboard
