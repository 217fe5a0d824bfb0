#pragma once

namespace qv::dockpreview {

/// The two times of the hover machine, in seconds, taken as given (no bounds).
struct HoverConfig {
    /// How long the pointer rests on one eligible icon before the panel opens.
    double openDwell = 0.3;
    /// How long the pointer may be away from every eligible icon and from the panel before the panel closes.
    double closeGrace = 0.4;

    friend bool operator==(const HoverConfig&, const HoverConfig&) = default;
};

}  // namespace qv::dockpreview
