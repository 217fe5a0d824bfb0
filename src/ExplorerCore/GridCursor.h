#pragma once

#include <optional>

#include "ExplorerCore/GridFlow.h"
#include "QuorvelleCore/Keys/KeyCode.h"

namespace qv::explorer {

/// The grid's keyboard cursor.
class GridCursor final {
public:
    GridCursor() = delete;

    /// The index an arrow, Home or End reaches, or none (no entries, another key, or the edge in that direction).
    /// Without a cursor, or with one outside the entries, every key reaches the first index and End the last.
    /// Along the flow (Left and Right in rows, Up and Down in columns) a key steps one index; across it, a key
    /// moves to the same place in the neighbouring line, sections counted through, a shorter line's last entry
    /// standing in. Sections beyond the count are cut; entries beyond the sections make one more section, and a
    /// line length below 1 counts as 1.
    static std::optional<qsizetype> nextIndex(std::optional<qsizetype> from, KeyCode key, const GridFlow& flow,
                                              qsizetype count);
};

}  // namespace qv::explorer
