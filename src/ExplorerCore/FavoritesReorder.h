#pragma once

#include <optional>

#include <QtGlobal>

namespace qv::explorer {

/// Moving a favourite within the list by dragging it.
class FavoritesReorder final {
public:
    FavoritesReorder() = delete;

    /// Where the favourite at `from` lands when dropped before `dropIndex`: none for an empty list or a source
    /// outside it; a drop index below 0 or beyond the count means the end; one less when the source was above the
    /// drop; within the list.
    static std::optional<qsizetype> destinationIndex(qsizetype from, qsizetype dropIndex, qsizetype count);
};

}  // namespace qv::explorer
