#pragma once

#include <variant>

#include "Snap/PanelCloseReason.h"

namespace qv::snap {

namespace dragstate {
/// No press being tracked.
struct Idle {
    bool operator==(const Idle&) const = default;
};
/// Button down over a window; not yet a drag.
struct Candidate {
    bool operator==(const Candidate&) const = default;
};
/// The window is being dragged; panel closed.
struct Dragging {
    bool operator==(const Dragging&) const = default;
};
/// Dragging within the band along the panel's screen edge since `since`.
struct OverTopEdge {
    double since = 0;
    bool operator==(const OverTopEdge&) const = default;
};
/// Layout panel shown during the drag.
struct PanelOpen {
    bool operator==(const PanelOpen&) const = default;
};
/// Panel shown and the pointer has been over it; `thumbnail`: the window is shrunk to a thumbnail now.
struct HoveringPanel {
    bool thumbnail = false;
    bool operator==(const HoveringPanel&) const = default;
};
/// Button released; the panel stays open for clicking.
struct PanelLatched {
    bool operator==(const PanelLatched&) const = default;
};
/// Closed during the drag; may not reopen before the pointer retreats.
struct PanelClosed {
    PanelCloseReason reason = PanelCloseReason::gracePeriod;
    bool operator==(const PanelClosed&) const = default;
};
/// Drag abandoned; waits for the release.
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};
}  // namespace dragstate

using DragState = std::variant<dragstate::Idle, dragstate::Candidate, dragstate::Dragging, dragstate::OverTopEdge,
                               dragstate::PanelOpen, dragstate::HoveringPanel, dragstate::PanelLatched,
                               dragstate::PanelClosed, dragstate::Cancelled>;

/// Open, hovered or latched.
bool showsPanel(const DragState& state);
/// Hovered with the window shrunk to a thumbnail.
bool showsThumbnail(const DragState& state);

}  // namespace qv::snap
