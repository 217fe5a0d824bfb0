#include "NotesCore/FindPanelState.h"

#include <algorithm>

#include "NotesCore/FindReplace.h"

namespace qv::notes {

FindPanelState::FindPanelState(QString query, QString replacement, FindOptions options, FindPanelMode mode)
    : query(std::move(query)), replacement(std::move(replacement)), options(options), m_mode(mode)
{
}

void FindPanelState::requestFind()
{
    if (m_mode != FindPanelMode::replace)
        m_mode = FindPanelMode::find;
}

void FindPanelState::requestReplace()
{
    m_mode = FindPanelMode::replace;
}

void FindPanelState::dismiss()
{
    m_mode = FindPanelMode::hidden;
}

FindPanelStatus FindPanelState::status(QStringView text, qsizetype selectionUTF16, qsizetype length) const
{
    const FindPanelStatus empty;
    if (query.isEmpty())
        return empty;
    const qsizetype selStart = std::max<qsizetype>(selectionUTF16, 0);
    const qsizetype selEnd = selStart + std::max<qsizetype>(length, 0);
    qsizetype seen = 0;
    bool behind = false;
    std::optional<qsizetype> exactOrdinal;
    std::optional<qsizetype> aheadOrdinal;
    FindReplace::enumerateMatches(text, query, options, [&](TextRange r) {
        const qsizetype k = ++seen;
        if (r.end() <= selStart)
            behind = true;
        if (!exactOrdinal && r.location == selStart && r.end() == selEnd)
            exactOrdinal = k;
        if (!aheadOrdinal && r.location >= selEnd)
            aheadOrdinal = k;
        return seen < matchCountCap + 1;
    });
    if (seen == 0)
        return empty;
    FindPanelStatus status;
    status.matches = std::min(seen, matchCountCap);
    status.isCapped = seen > matchCountCap;
    status.selectionIsMatch = exactOrdinal.has_value();
    status.hasMatchBehind = behind;
    status.wrapsAround = options.wrapsAround;
    if (aheadOrdinal) {
        status.hasMatchAhead = true;
        status.currentOrdinal = exactOrdinal ? exactOrdinal : aheadOrdinal;
    } else {
        status.hasMatchAhead = status.isCapped && !exactOrdinal;
        if (exactOrdinal)
            status.currentOrdinal = exactOrdinal;
        else if (!status.isCapped && options.wrapsAround)
            status.currentOrdinal = 1;
    }
    return status;
}

}  // namespace qv::notes
