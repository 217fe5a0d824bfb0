#include "NotesCore/DateTimeStamp.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace qv::notes::DateTimeStamp {

QString text(WallClock::time_point date, const QTimeZone& timeZone)
{
    const auto local = QDateTime::fromMSecsSinceEpoch(toEpochMilliseconds(date), timeZone);
    return QLocale::c().toString(local, QStringView(format));
}

}  // namespace qv::notes::DateTimeStamp
