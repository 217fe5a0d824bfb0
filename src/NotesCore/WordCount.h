#pragma once

#include <QStringView>

namespace qv::notes::WordCount {

/// Above this many UTF-16 units a count leaves the main thread.
inline constexpr qsizetype inlineLimit = 262144;

bool countsInline(qsizetype utf16Length);

/// Words are runs of letters, numbers and marks (ICU properties), joined by single connectors (' - _ and
/// U+2019): don't, e-mail, snake_case and l’eau are one word each; a doubled connector separates.
qsizetype count(QStringView text);

}  // namespace qv::notes::WordCount
