#include "ExplorerCore/DriveCapacity.h"

#include <algorithm>

namespace qv::explorer {

std::optional<DriveCapacity> DriveCapacity::make(std::optional<quint64> total, std::optional<quint64> free)
{
    if (!total || !free || *total == 0)
        return std::nullopt;
    return DriveCapacity(*total, std::min(*free, *total));
}

}  // namespace qv::explorer
