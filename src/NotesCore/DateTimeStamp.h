#pragma once

#include <QString>

#include "QuorvelleCore/Foundation/Time.h"

class QTimeZone;

namespace qv::notes::DateTimeStamp {

inline constexpr char16_t format[] = u"HH:mm:ss dd/MM/yyyy";

/// The date and time the editor inserts, 24-hour time then day, month and four-digit year, in a fixed
/// locale and the Gregorian calendar: "14:05:09 03/02/2026".
QString text(WallClock::time_point date, const QTimeZone& timeZone);

}  // namespace qv::notes::DateTimeStamp
