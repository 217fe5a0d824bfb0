#include "Clipboard/RelativeTime.h"

#include <QTimeZone>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::clipboard {

QString RelativeTime::format(const QDateTime& date, const QDateTime& now, const std::optional<QString>& language)
{
    const auto text = [&](const QString& key) { return L::string(key, language); };
    const QDateTime local = date.toTimeZone(now.timeZone());
    const qint64 seconds = local.secsTo(now);
    // A date slightly ahead (another clock, a restored history) still reads as now.
    if (seconds < momentSeconds)
        return text(QStringLiteral("clipboard.time.now"));
    if (seconds < 3600)
        return text(QStringLiteral("clipboard.time.minutes")).arg(seconds / 60);
    const qint64 days = local.date().daysTo(now.date());
    if (days == 0)
        return text(QStringLiteral("clipboard.time.hours")).arg(seconds / 3600);
    if (days == 1)
        return text(QStringLiteral("clipboard.time.yesterday"));
    if (days < 7)
        return text(QStringLiteral("clipboard.time.weekday.%1").arg(local.date().dayOfWeek()));
    return local.date().toString(text(QStringLiteral("clipboard.time.dateFormat")));
}

}  // namespace qv::clipboard
