#pragma once

#include <QStringView>

namespace qv::notes {

struct LineIndex;

/// The line and column shown in the status bar, both from 1. The column counts characters (grapheme
/// clusters): a letter with a combining accent is one column.
struct CursorPosition {
    qsizetype line = 1;
    qsizetype column = 1;

    /// By scanning the text up to the offset. The offset is clamped, and one inside a character (a surrogate
    /// pair, CR LF, a combining sequence) moves back to that character's start.
    static CursorPosition at(qsizetype utf16Offset, QStringView text);
    /// With an index of the text: scans the offset's line only. An index that does not fit the text is
    /// bypassed by scanning.
    static CursorPosition at(qsizetype utf16Offset, const LineIndex& lines, QStringView text);

    bool operator==(const CursorPosition&) const = default;
};

}  // namespace qv::notes
