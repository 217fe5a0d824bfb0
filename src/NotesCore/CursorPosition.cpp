#include "NotesCore/CursorPosition.h"

#include <algorithm>

#include "NotesCore/LineIndex.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"

namespace qv::notes {

CursorPosition CursorPosition::at(qsizetype utf16Offset, QStringView text)
{
    const CharacterBoundaries characters(text);
    const qsizetype position = characters.floor(utf16Offset);
    // Breaks are characters of their own (CR LF one), so lines can be counted on code units; only the
    // column needs character boundaries.
    qsizetype line = 1;
    qsizetype lineStart = 0;
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < position; ++i) {
        if (!LineIndex::isBreak(p[i]))
            continue;
        if (p[i] == u'\r' && i + 1 < position && p[i + 1] == u'\n')
            ++i;
        ++line;
        lineStart = i + 1;
    }
    return {line, 1 + characters.count(lineStart, position)};
}

CursorPosition CursorPosition::at(qsizetype utf16Offset, const LineIndex& lines, QStringView text)
{
    const qsizetype length = text.size();
    const qsizetype offset = std::clamp<qsizetype>(utf16Offset, 0, length);
    const qsizetype line = lines.lineNumber(offset);
    const qsizetype lineStart = lines.starts.value(line - 1, 0);
    const qsizetype lineEnd = std::min(line < lines.lineCount() ? lines.starts[line] : length, length);
    if (lineStart > offset || lineStart > lineEnd)
        return at(utf16Offset, text);
    const CursorPosition inLine = at(offset - lineStart, text.sliced(lineStart, lineEnd - lineStart));
    return {line, inLine.column};
}

}  // namespace qv::notes
