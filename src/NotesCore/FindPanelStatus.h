#pragma once

#include <optional>

#include <QtGlobal>

namespace qv::notes {

/// What the find bar shows: how many matches (at most 999), which is current, and what lies around the
/// selection.
struct FindPanelStatus {
    qsizetype matches = 0;
    /// The selected match, or the one Find Next would select, from 1. Can be 1000 while `matches` is 999.
    std::optional<qsizetype> currentOrdinal;
    bool selectionIsMatch = false;
    /// More than 999 matches: counting stopped at the 1000th.
    bool isCapped = false;
    bool hasMatchAhead = false;
    bool hasMatchBehind = false;
    bool wrapsAround = true;

    bool canFindNext() const { return (hasMatchAhead || wrapsAround) && matches > 0; }
    bool canFindPrevious() const { return (hasMatchBehind || wrapsAround) && matches > 0; }
    bool canReplace() const { return matches > 0; }

    bool operator==(const FindPanelStatus&) const = default;
};

}  // namespace qv::notes
