#include "ExplorerCore/StatusBarMode.h"

namespace qv::explorer {

std::optional<StatusBarMode> statusBarModeFor(ViewMode mode)
{
    if (mode == ViewMode::details)
        return StatusBarMode::details;
    if (mode == ViewMode::list)
        return std::nullopt;
    return StatusBarMode::grid;
}

ViewMode viewMode(StatusBarMode mode)
{
    return mode == StatusBarMode::details ? ViewMode::details : ViewMode::largeIcons;
}

}  // namespace qv::explorer
