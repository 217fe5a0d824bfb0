#pragma once

namespace qv::snap {

/// Why the layout panel closed during a drag.
enum class PanelCloseReason {
    /// The pointer stayed away from the panel for the grace time.
    gracePeriod,
    /// The system overview opened.
    missionControl,
};

}  // namespace qv::snap
