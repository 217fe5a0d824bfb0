#pragma once

#include <optional>

#include <QStringView>

namespace qv::notes::GoToLine {

/// The line a go-to-line field asks for: ASCII digits only, blanks around them allowed (line breaks not),
/// clamped to 1...max(lineCount, 1). None for anything else, and on overflow.
std::optional<qsizetype> parse(QStringView field, qsizetype lineCount);

}  // namespace qv::notes::GoToLine
