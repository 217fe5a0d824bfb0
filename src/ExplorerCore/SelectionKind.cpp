#include "ExplorerCore/SelectionKind.h"

#include <algorithm>

namespace qv::explorer {

SelectionKind::Value SelectionKind::of(qint64 files, qint64 folders, qint64 volumes)
{
    // Counts from outside: negatives count as none, and the total cannot overflow.
    constexpr qint64 cap = qint64(1) << 60;
    files = std::clamp<qint64>(files, 0, cap);
    folders = std::clamp<qint64>(folders, 0, cap);
    volumes = std::clamp<qint64>(volumes, 0, cap);
    const qint64 total = files + folders + volumes;
    if (total == 0)
        return None{};
    if (volumes > 0)
        return total == 1 ? Value(Volume{}) : Value(Mixed{total, true});
    if (folders == 0)
        return Files{files};
    if (folders == 1 && files == 0)
        return Folder{};
    return Mixed{total, false};
}

}  // namespace qv::explorer
