#include "ExplorerCore/FavoritesReorder.h"

#include <algorithm>

namespace qv::explorer {

std::optional<qsizetype> FavoritesReorder::destinationIndex(qsizetype from, qsizetype dropIndex, qsizetype count)
{
    if (count <= 0 || from < 0 || from >= count)
        return std::nullopt;
    qsizetype to = dropIndex < 0 || dropIndex > count ? count : dropIndex;
    if (from < to)
        --to;
    return std::clamp<qsizetype>(to, 0, count - 1);
}

}  // namespace qv::explorer
