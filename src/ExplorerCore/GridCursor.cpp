#include "ExplorerCore/GridCursor.h"

#include <algorithm>

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::explorer {

namespace {

struct Section {
    qsizetype start;
    qsizetype size;
};

// The non-empty sections within the count, the entries left over making one more.
QList<Section> sectionsOf(const QList<qsizetype>& sizes, qsizetype count)
{
    QList<Section> sections;
    qsizetype start = 0;
    for (qsizetype size : sizes) {
        const qsizetype kept = std::clamp<qsizetype>(size, 0, count - start);
        if (kept > 0)
            sections.append({start, kept});
        start += kept;
    }
    if (start < count)
        sections.append({start, count - start});
    return sections;
}

// Sections are never empty; counted this way no sum can overflow.
qsizetype lineCount(qsizetype size, qsizetype perLine)
{
    return (size - 1) / perLine + 1;
}

// The same place in the line before (delta −1) or after (+1) the index's line.
std::optional<qsizetype> acrossLines(qsizetype index, const QList<Section>& sections, qsizetype perLine, int delta)
{
    const auto at =
        std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return index < s.start + s.size; });
    const qsizetype line = (index - at->start) / perLine;
    const qsizetype place = (index - at->start) % perLine;
    const qsizetype lines = lineCount(at->size, perLine);
    const auto inLine = [&](const Section& s, qsizetype l) {
        const qsizetype lineStart = s.start + l * perLine;
        const qsizetype length = std::min(perLine, s.start + s.size - lineStart);
        return lineStart + std::min(place, length - 1);
    };
    if (delta < 0) {
        if (line > 0)
            return inLine(*at, line - 1);
        if (at == sections.begin())
            return std::nullopt;
        const Section& previous = *(at - 1);
        return inLine(previous, lineCount(previous.size, perLine) - 1);
    }
    if (line + 1 < lines)
        return inLine(*at, line + 1);
    if (at + 1 == sections.end())
        return std::nullopt;
    return inLine(*(at + 1), 0);
}

}  // namespace

std::optional<qsizetype> GridCursor::nextIndex(std::optional<qsizetype> from, KeyCode key, const GridFlow& flow,
                                               qsizetype count)
{
    const bool arrow = key == KeyCode::up || key == KeyCode::down || key == KeyCode::left || key == KeyCode::right;
    if (count <= 0 || !(arrow || key == KeyCode::home || key == KeyCode::end))
        return std::nullopt;
    if (key == KeyCode::end)
        return count - 1;
    if (key == KeyCode::home || !from || *from < 0 || *from >= count)
        return 0;
    const qsizetype index = *from;

    const bool horizontal = std::holds_alternative<GridFlow::Horizontal>(flow.value);
    const auto [perLine, sizes] = std::visit(
        qv::overloaded{
            [](const GridFlow::Horizontal& h) { return std::pair(std::max<qsizetype>(h.columns, 1), h.sectionSizes); },
            [](const GridFlow::Vertical& v) { return std::pair(std::max<qsizetype>(v.rows, 1), v.sectionSizes); },
        },
        flow.value);
    const KeyCode backAlong = horizontal ? KeyCode::left : KeyCode::up;
    const KeyCode onAlong = horizontal ? KeyCode::right : KeyCode::down;
    const KeyCode backAcross = horizontal ? KeyCode::up : KeyCode::left;

    if (key == backAlong)
        return index > 0 ? std::optional(index - 1) : std::nullopt;
    if (key == onAlong)
        return index + 1 < count ? std::optional(index + 1) : std::nullopt;
    return acrossLines(index, sectionsOf(sizes, count), perLine, key == backAcross ? -1 : 1);
}

}  // namespace qv::explorer
