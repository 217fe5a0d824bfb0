#pragma once

#include <optional>

#include <QPointF>

#include "Snap/DragConfig.h"
#include "Snap/DragInput.h"
#include "Snap/DragOutput.h"
#include "Snap/DragState.h"
#include "Snap/PanelGuide.h"
#include "Snap/PanelProximity.h"

namespace qv::snap {

/// The decision core of drag-to-snap: from pointer inputs alone it decides when the layout panel opens (dwell at
/// the panel's edge, holding still after the press, a grab heading for it), stays, latches, closes, and when a
/// release snaps. It performs nothing: each input gives one output for the owner to carry out, and the owner reports
/// back what only it knows. It never reads a clock, a screen or the settings; every call brings them. Every pointer
/// movement passes through `handle`, so it allocates nothing.
class DragMachine final {
public:
    /// The only way inputs enter. `screenTop`: the top of the screen area being dragged on, used when there is no
    /// guide; `topEdgeEnabled`: the drag-to-edge panel trigger is on; `opensPanelOnGrab`: the panel may open as soon
    /// as a grab heads for it.
    DragOutput handle(const DragInput& input, double screenTop, const DragConfig& config, bool topEdgeEnabled,
                      bool missionControlOpen, bool opensPanelOnGrab, const std::optional<PanelGuide>& panelGuide);

    /// The owner could not show the panel it was asked to open.
    void panelDidNotOpen();
    /// The latched panel was dismissed.
    void panelDismissed();
    /// Whether the thumbnail asked for is actually in place.
    void thumbnailDidShow(bool shown);

    const DragState& state() const { return m_state; }
    /// The owner resets the machine by assigning a state (after a screen lock, for instance).
    void setState(const DragState& state) { m_state = state; }

    /// The panel showing was opened by a hold or a grab, so a release away from it latches it.
    bool panelLatchesOnRelease() const { return m_panelFromHold && showsPanel(m_state); }
    bool dragHasStarted() const { return m_dragStarted; }
    bool panelFromHold() const { return m_panelFromHold; }
    bool grabRefused() const { return m_grabRefused; }
    /// The state a grab-opened panel that failed to open returns to.
    const DragState& grabFallback() const { return m_grabFallback; }
    bool holdConsumed() const { return m_holdConsumed; }
    bool overPanel() const { return m_overPanel; }
    QPointF downPoint() const { return m_downPoint; }
    double downAt() const { return m_downAt; }
    QPointF lastPoint() const { return m_lastPoint; }
    QPointF restPoint() const { return m_restPoint; }
    double restSince() const { return m_restSince; }
    const PanelProximity& proximity() const { return m_proximity; }

private:
    struct HandleContext {
        double screenTop;
        const DragConfig& config;
        bool topEdgeEnabled;
        bool missionControlOpen;
        bool opensPanelOnGrab;
        const std::optional<PanelGuide>& panelGuide;
        /// Taken after the current input was tracked.
        PanelProximity proximity;
    };

    DragOutput handleIdle(const DragInput& input);
    DragOutput handleCandidate(const DragInput& input, const HandleContext& c);
    DragOutput handleDragging(const DragInput& input, const HandleContext& c);
    DragOutput handleOverTopEdge(double since, const DragInput& input, const HandleContext& c);
    DragOutput handlePanelShown(const DragInput& input, const HandleContext& c);
    DragOutput handlePanelLatched(const DragInput& input, const HandleContext& c);
    DragOutput handlePanelClosed(const DragInput& input, const HandleContext& c);
    DragOutput handleCancelled(const DragInput& input);

    static double edgeDistance(const QPointF& p, const HandleContext& c);
    static bool nearEdge(const QPointF& p, const HandleContext& c);
    static bool retreated(const QPointF& p, const HandleContext& c);
    bool grabOpensFromCandidate(const QPointF& p, const HandleContext& c) const;
    bool grabOpensFromDragging(const QPointF& p, const HandleContext& c) const;
    void openPanel(bool fromHold, double at);
    void updateRest(const QPointF& p, double t, const DragConfig& config);
    void closeLatched();

    DragState m_state = dragstate::Idle{};
    QPointF m_downPoint;
    double m_downAt = 0;
    QPointF m_lastPoint;
    QPointF m_restPoint;
    double m_restSince = 0;
    bool m_overPanel = false;
    bool m_holdConsumed = false;
    bool m_panelFromHold = false;
    bool m_dragStarted = false;
    bool m_grabRefused = false;
    DragState m_grabFallback = dragstate::Dragging{};
    PanelProximity m_proximity;
};

}  // namespace qv::snap
