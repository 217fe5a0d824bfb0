#pragma once

#include <QString>

namespace qv::ControlPictures {

/// `text` as it is drawn on one line: a control character shows as its picture (U+2400 + its code, so U+240A for a
/// line feed), delete as U+2421, and a line break that is not a control (U+0085, U+2028, U+2029) as the newline
/// symbol U+2424. Same length as `text`, so that positions in one are positions in the other.
QString onOneLine(const QString& text);

}  // namespace qv::ControlPictures
