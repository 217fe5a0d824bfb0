#pragma once

namespace qv::snap {

/// Thresholds of the pointer's approach to the layout panel, in points unless stated.
struct PanelProximityConfig {
    /// Slack beyond the extent within which the panel opens.
    double openMargin = 0;
    /// Slack beyond the extent within which an open panel stays.
    double keepMargin = 0;
    /// Fraction of the screen height, from the panel's edge, within which an approaching pointer opens or keeps it.
    double approachZone = 0;
    /// Movement needed before the direction is judged again.
    double directionStep = 0;
    /// Share of a step that must point toward the edge to count as approaching.
    double directionRatio = 0;

    bool operator==(const PanelProximityConfig&) const = default;
};

}  // namespace qv::snap
