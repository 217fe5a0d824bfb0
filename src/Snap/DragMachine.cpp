#include "Snap/DragMachine.h"

#include <algorithm>
#include <cmath>

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::snap {

namespace {

using namespace dragstate;
using draginput::Cancel;
using draginput::Drag;
using draginput::Hover;
using draginput::MouseDown;
using draginput::MouseUp;
using draginput::Tick;

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

const DragOutput kNoAction = dragoutput::NoAction{};
const DragOutput kClosePanel = dragoutput::ClosePanel{};

}  // namespace

DragOutput DragMachine::handle(const DragInput& input, double screenTop, const DragConfig& config, bool topEdgeEnabled,
                               bool missionControlOpen, bool opensPanelOnGrab,
                               const std::optional<PanelGuide>& panelGuide)
{
    if (std::holds_alternative<MouseDown>(input) && !std::holds_alternative<Idle>(m_state)) {
        // A new press ends whatever was going on, closing a panel left showing.
        const bool wasShowing = showsPanel(m_state);
        m_state = Idle{};
        const DragOutput repeated =
            handle(input, screenTop, config, topEdgeEnabled, missionControlOpen, opensPanelOnGrab, panelGuide);
        return wasShowing ? kClosePanel : repeated;
    }
    if (const auto* drag = std::get_if<Drag>(&input)) {
        m_lastPoint = drag->point;
        if (panelGuide)
            m_proximity.track(drag->point, *panelGuide, config.proximity);
    } else if (const auto* hover = std::get_if<Hover>(&input)) {
        m_lastPoint = hover->point;
    }
    const HandleContext c{screenTop,        config,     topEdgeEnabled, missionControlOpen,
                          opensPanelOnGrab, panelGuide, m_proximity};
    // Handlers may replace m_state, so a payload is copied out before the call.
    return std::visit(qv::overloaded{
                          [&](Idle) { return handleIdle(input); },
                          [&](Candidate) { return handleCandidate(input, c); },
                          [&](Dragging) { return handleDragging(input, c); },
                          [&](OverTopEdge s) { return handleOverTopEdge(s.since, input, c); },
                          [&](PanelOpen) { return handlePanelShown(input, c); },
                          [&](HoveringPanel) { return handlePanelShown(input, c); },
                          [&](PanelLatched) { return handlePanelLatched(input, c); },
                          [&](PanelClosed) { return handlePanelClosed(input, c); },
                          [&](Cancelled) { return handleCancelled(input); },
                      },
                      DragState(m_state));
}

DragOutput DragMachine::handleIdle(const DragInput& input)
{
    const auto* down = std::get_if<MouseDown>(&input);
    if (!down || !down->overWindow)
        return kNoAction;
    m_downPoint = down->point;
    m_downAt = down->at;
    m_lastPoint = down->point;
    m_holdConsumed = false;
    m_panelFromHold = false;
    m_dragStarted = false;
    m_grabRefused = false;
    m_proximity.restart(down->point);
    m_state = Candidate{};
    return kNoAction;
}

DragOutput DragMachine::handleCandidate(const DragInput& input, const HandleContext& c)
{
    if (const auto* drag = std::get_if<Drag>(&input)) {
        if (distance(m_downPoint, drag->point) < c.config.movementThreshold)
            return kNoAction;
        m_holdConsumed = true;
        if (drag->suppressed || !drag->windowMoved)
            return kNoAction;
        m_dragStarted = true;
        const DragState next = nearEdge(drag->point, c) ? DragState(OverTopEdge{drag->at}) : DragState(Dragging{});
        if (grabOpensFromCandidate(drag->point, c)) {
            m_grabFallback = next;
            openPanel(true, drag->at);
            return dragoutput::OpenPanelFromHold{};
        }
        m_state = next;
        return kNoAction;
    }
    if (std::holds_alternative<MouseUp>(input)) {
        m_state = Idle{};
    } else if (const auto* tick = std::get_if<Tick>(&input)) {
        if (!m_holdConsumed && c.topEdgeEnabled && !c.missionControlOpen && tick->now - m_downAt >= c.config.dwell) {
            openPanel(true, tick->now);
            m_holdConsumed = true;
            m_proximity.restart(m_lastPoint);
            return dragoutput::OpenPanelFromHold{};
        }
    } else if (std::holds_alternative<Cancel>(input)) {
        m_state = Cancelled{};
    }
    return kNoAction;
}

DragOutput DragMachine::handleDragging(const DragInput& input, const HandleContext& c)
{
    if (const auto* drag = std::get_if<Drag>(&input)) {
        if (drag->suppressed)
            return kNoAction;
        const bool near = nearEdge(drag->point, c);
        if (grabOpensFromDragging(drag->point, c)) {
            m_grabFallback = near ? DragState(OverTopEdge{drag->at}) : DragState(Dragging{});
            openPanel(true, drag->at);
            return dragoutput::OpenPanelFromHold{};
        }
        if (near)
            m_state = OverTopEdge{drag->at};
    } else if (std::holds_alternative<MouseUp>(input)) {
        // Edge snapping on release is the engine's own decision.
        m_state = Idle{};
    } else if (std::holds_alternative<Cancel>(input)) {
        m_state = Cancelled{};
    }
    return kNoAction;
}

DragOutput DragMachine::handleOverTopEdge(double since, const DragInput& input, const HandleContext& c)
{
    if (const auto* drag = std::get_if<Drag>(&input)) {
        if (drag->suppressed || !c.topEdgeEnabled || c.missionControlOpen
            || edgeDistance(drag->point, c) >= c.config.topEdgeBand)
            m_state = Dragging{};
    } else if (std::holds_alternative<MouseUp>(input)) {
        m_state = Idle{};
    } else if (const auto* tick = std::get_if<Tick>(&input)) {
        if (!c.topEdgeEnabled || c.missionControlOpen) {
            m_state = Dragging{};
        } else if (tick->now - since >= c.config.dwell) {
            openPanel(false, tick->now);
            return dragoutput::OpenPanel{};
        }
    } else if (std::holds_alternative<Cancel>(input)) {
        m_state = Cancelled{};
    }
    return kNoAction;
}

DragOutput DragMachine::handlePanelShown(const DragInput& input, const HandleContext& c)
{
    if (const auto* drag = std::get_if<Drag>(&input)) {
        if (drag->suppressed) {
            m_state = Dragging{};
            return kClosePanel;
        }
        m_overPanel = drag->overPanel;
        updateRest(drag->point, drag->at, c.config);
        if (c.missionControlOpen) {
            m_state = PanelClosed{PanelCloseReason::missionControl};
            return kClosePanel;
        }
        if (!m_overPanel && drag->at - m_restSince >= c.config.panelGrace) {
            m_state = PanelClosed{PanelCloseReason::gracePeriod};
            return kClosePanel;
        }
        if (m_overPanel) {
            if (!std::holds_alternative<PanelOpen>(m_state))
                return kNoAction;
            m_state = HoveringPanel{false};
            return dragoutput::ShowThumbnail{};
        }
        if (!c.panelGuide || c.proximity.shouldKeep(drag->point, *c.panelGuide, c.config.proximity))
            return kNoAction;
        // Heading away from the panel's corridor: the drag goes on without it.
        m_state = Dragging{};
        m_panelFromHold = false;
        m_dragStarted = true;
        return kClosePanel;
    }
    if (const auto* up = std::get_if<MouseUp>(&input)) {
        if (m_panelFromHold && !m_overPanel && !c.missionControlOpen) {
            m_state = PanelLatched{};
            return dragoutput::LatchPanel{};
        }
        m_state = Idle{};
        if (c.missionControlOpen)
            return kClosePanel;
        return dragoutput::ApplySnap{up->point, up->at};
    }
    if (const auto* tick = std::get_if<Tick>(&input)) {
        if (c.missionControlOpen) {
            m_state = PanelClosed{PanelCloseReason::missionControl};
            return kClosePanel;
        }
        if (!m_overPanel && tick->now - m_restSince >= c.config.panelGrace) {
            m_state = PanelClosed{PanelCloseReason::gracePeriod};
            return kClosePanel;
        }
        return kNoAction;
    }
    if (std::holds_alternative<Cancel>(input)) {
        m_state = Cancelled{};
        return kClosePanel;
    }
    return kNoAction;
}

DragOutput DragMachine::handlePanelLatched(const DragInput& input, const HandleContext& c)
{
    double now = 0;
    if (const auto* hover = std::get_if<Hover>(&input)) {
        m_overPanel = hover->overPanel;
        updateRest(hover->point, hover->at, c.config);
        now = hover->at;
    } else if (const auto* tick = std::get_if<Tick>(&input)) {
        now = tick->now;
    } else if (std::holds_alternative<Cancel>(input)) {
        closeLatched();
        return kClosePanel;
    } else {
        return kNoAction;
    }
    if (m_overPanel || now - m_restSince < c.config.panelGrace)
        return kNoAction;
    closeLatched();
    return kClosePanel;
}

DragOutput DragMachine::handlePanelClosed(const DragInput& input, const HandleContext& c)
{
    if (const auto* drag = std::get_if<Drag>(&input)) {
        if (drag->suppressed || !c.topEdgeEnabled || retreated(drag->point, c))
            m_state = Dragging{};
    } else if (std::holds_alternative<MouseUp>(input)) {
        m_state = Idle{};
    } else if (std::holds_alternative<Tick>(input)) {
        if (!c.topEdgeEnabled)
            m_state = Dragging{};
    } else if (std::holds_alternative<Cancel>(input)) {
        m_state = Cancelled{};
    }
    return kNoAction;
}

DragOutput DragMachine::handleCancelled(const DragInput& input)
{
    if (std::holds_alternative<MouseUp>(input))
        m_state = Idle{};
    return kNoAction;
}

double DragMachine::edgeDistance(const QPointF& p, const HandleContext& c)
{
    // Without a guide the distance is left signed: above the screen top counts as in the band.
    return c.panelGuide ? c.panelGuide->distance(p) : p.y() - c.screenTop;
}

bool DragMachine::nearEdge(const QPointF& p, const HandleContext& c)
{
    return c.topEdgeEnabled && !c.missionControlOpen && edgeDistance(p, c) < c.config.topEdgeBand;
}

bool DragMachine::retreated(const QPointF& p, const HandleContext& c)
{
    const double r = c.config.topEdgeBand + c.config.reopenRetreat;
    if (!c.panelGuide)
        return edgeDistance(p, c) >= r;
    // Beyond the keep margin too, or the panel would reopen the moment the pointer turns back.
    return edgeDistance(p, c) >= std::max(r, c.config.proximity.keepMargin + c.panelGuide->extent);
}

bool DragMachine::grabOpensFromCandidate(const QPointF& p, const HandleContext& c) const
{
    return c.topEdgeEnabled && !c.missionControlOpen && c.opensPanelOnGrab && !m_grabRefused
           && (!c.panelGuide || c.proximity.shouldOpen(p, *c.panelGuide, c.config.proximity));
}

bool DragMachine::grabOpensFromDragging(const QPointF& p, const HandleContext& c) const
{
    // A drag already under way needs a guide: without one there is nothing to head for.
    return c.panelGuide && c.topEdgeEnabled && c.opensPanelOnGrab && !c.missionControlOpen && !m_grabRefused
           && c.proximity.shouldOpen(p, *c.panelGuide, c.config.proximity);
}

void DragMachine::openPanel(bool fromHold, double at)
{
    m_state = PanelOpen{};
    m_panelFromHold = fromHold;
    m_restPoint = m_lastPoint;
    m_restSince = at;
    m_overPanel = false;
}

void DragMachine::updateRest(const QPointF& p, double t, const DragConfig& config)
{
    // Tiny movements keep the rest going, so the grace time counts from when the pointer came to rest.
    if (distance(m_restPoint, p) > config.idleJitter) {
        m_restPoint = p;
        m_restSince = t;
    }
}

void DragMachine::closeLatched()
{
    m_state = Idle{};
    m_panelFromHold = false;
}

void DragMachine::panelDidNotOpen()
{
    if (!std::holds_alternative<PanelOpen>(m_state))
        return;
    if (m_panelFromHold) {
        // No second grab opening in this press; a refused hold waits for movement again.
        m_grabRefused = true;
        m_state = m_dragStarted ? m_grabFallback : DragState(Candidate{});
    } else {
        m_state = Dragging{};
    }
    m_panelFromHold = false;
}

void DragMachine::panelDismissed()
{
    if (std::holds_alternative<PanelLatched>(m_state))
        closeLatched();
}

void DragMachine::thumbnailDidShow(bool shown)
{
    if (std::holds_alternative<HoveringPanel>(m_state))
        m_state = HoveringPanel{shown};
}

}  // namespace qv::snap
