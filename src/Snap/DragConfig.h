#pragma once

#include "Snap/PanelProximityConfig.h"

namespace qv::snap {

/// Thresholds of the drag machine, in points and seconds.
struct DragConfig {
    /// Distance from the press point at which a press becomes a drag.
    double movementThreshold = 0;
    /// Depth of the band along the panel's screen edge.
    double topEdgeBand = 0;
    /// Time to dwell in the band, or to hold still after pressing, before the panel opens.
    double dwell = 0;
    /// Time the pointer may rest away from an open panel before it closes.
    double panelGrace = 0;
    /// Movement below which the pointer counts as resting.
    double idleJitter = 0;
    /// Distance beyond the band the pointer must retreat before a closed panel may reopen.
    double reopenRetreat = 0;
    PanelProximityConfig proximity;

    DragConfig() = default;
    // reopenRetreat comes before idleJitter here, unlike the members: callers written against this order rely on it.
    DragConfig(double movementThreshold, double topEdgeBand, double dwell, double panelGrace, double reopenRetreat,
               double idleJitter, PanelProximityConfig proximity);

    /// The values the snapping module starts from; it replaces the grace and the band with the user's settings.
    static DragConfig moduleBase();

    [[nodiscard]] DragConfig with(double panelGrace, double topEdgeBand) const;

    bool operator==(const DragConfig&) const = default;
};

}  // namespace qv::snap
