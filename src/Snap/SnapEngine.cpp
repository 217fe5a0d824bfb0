#include "Snap/SnapEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QLoggingCategory>
#include <QPointer>

#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Snap/DragThumbnail.h"
#include "Snap/EdgeSnap.h"
#include "Snap/MissionControlSensing.h"
#include "Snap/PanelGuide.h"
#include "Snap/PanelPlacement.h"
#include "Snap/SnapLog.h"
#include "Snap/SnapPreviewPresenting.h"
#include "Snap/TitleBarProbing.h"
#include "WindowKit/Geometry.h"
#include "WindowKit/WindowService.h"

namespace qv::snap {

namespace geometry = qv::windowkit::geometry;
using windowkit::WindowHandle;

namespace {

template <class... S>
bool isState(const DragState& state)
{
    return (std::holds_alternative<S>(state) || ...);
}

bool isTopTarget(EdgeTarget t)
{
    return t == EdgeTarget::top || t == EdgeTarget::topLeft || t == EdgeTarget::topRight;
}

}  // namespace

SnapEngine::SnapEngine(windowkit::WindowService& windows, const SnapSettings& settings, PanelPresenting& panel,
                       SnapPreviewPresenting* preview, MissionControlSensing& missionControl, TitleBarProbing& titleBar,
                       const DragConfig& config, QObject* parent)
    : QObject(parent), m_windows(windows), m_panel(panel), m_settings(settings), m_baseConfig(config),
      m_titleBar(titleBar), m_preview(preview), m_missionControl(missionControl)
{
    // The panel may report after the engine went (a queued click); the guard makes that a no-op.
    m_panel.setZoneClickHandler([self = QPointer(this)](qsizetype layout, qsizetype zone) {
        if (self)
            self->zoneClicked(layout, zone);
    });
    m_panel.setDismissHandler([self = QPointer(this)] {
        if (self)
            self->dismissed();
    });
}

SnapEngine::~SnapEngine()
{
    m_panel.setZoneClickHandler({});
    m_panel.setDismissHandler({});
}

bool SnapEngine::wantsPointerPolling() const
{
    return std::holds_alternative<dragstate::PanelLatched>(m_machine.state());
}

bool SnapEngine::dragPanelEnabled() const
{
    return m_settings.isOn(SnapTrigger::topEdge) && m_settings.layoutPanelEnabled;
}

void SnapEngine::handle(const PointerEvent& event, const QRectF& screen)
{
    m_currentScreen = screen;
    const DragState before = m_machine.state();

    std::visit(qv::overloaded{
                   [this](const pointerevent::MouseDown&) {
                       resetDrag();
                       m_interactiveLayouts.clear();
                       m_interactiveTarget.reset();
                       m_lastMissionControlOpen = false;
                       Q_EMIT dragStarted();
                   },
                   [this](const pointerevent::Drag& e) {
                       m_lastDragPoint = e.point;
                       if (e.suppressed)
                           m_suppressedDuringDrag = true;
                   },
                   [this](const pointerevent::MouseUp& e) { m_releasePoint = e.point; },
                   [this](const pointerevent::Cancel&) { hidePreview(); },
                   [](const auto&) {},
               },
               event);

    const DragInput input = translate(event);
    const bool missionControl = missionControlOpen(event);
    const DragConfig config = m_baseConfig.with(m_settings.panelCloseDelay, m_settings.edgeBand);
    const std::optional<PanelGuide> guide =
        PanelGuide{m_settings.panelPosition, screen, PanelPlacement::extent(m_settings.panelSize)};
    const DragOutput output =
        m_machine.handle(input, screen.top(), config, dragPanelEnabled(), missionControl, true, guide);
    apply(output, screen);

    const DragState& now = m_machine.state();
    if (std::holds_alternative<dragstate::Candidate>(before)
        && isState<dragstate::OverTopEdge, dragstate::HoveringPanel, dragstate::Dragging, dragstate::PanelOpen,
                   dragstate::PanelLatched>(now))
        m_missionControl.dragBegan();

    if (const auto* drag = std::get_if<pointerevent::Drag>(&event)) {
        if (showsPanel(m_machine.state())) {
            switchLayoutIfHovered(drag->point);
            const auto hit = m_panel.zoneAt(drag->point);
            m_panel.highlightZone(hit ? std::optional(hit->zone) : std::nullopt);
            if (!hit && m_machine.panelFromHold() && !m_panel.contains(drag->point))
                previewEdge(drag->point, dragstate::Dragging{}, screen);
            else
                previewZone(resolve(hit), screen);
        } else {
            previewEdge(drag->point, m_machine.state(), screen);
        }
    } else if (const auto* up = std::get_if<pointerevent::MouseUp>(&event)) {
        hidePreview();
        if (!showsPanel(before))
            applyEdgeSnap(up->point, before, screen);
        resetDrag();
    }
}

DragInput SnapEngine::translate(const PointerEvent& event)
{
    const DragState& state = m_machine.state();
    return std::visit(qv::overloaded{
                          [this](const pointerevent::MouseDown& e) -> DragInput {
                              m_downPoint = e.point;
                              return draginput::MouseDown{e.point, e.at, m_windows.windowFrameAt(e.point).has_value()};
                          },
                          [this, &state](const pointerevent::Drag& e) -> DragInput {
                              const bool moved =
                                  std::holds_alternative<dragstate::Candidate>(state) && windowMoved(e.point);
                              const bool overPanel = showsPanel(state) && m_panel.contains(e.point);
                              return draginput::Drag{e.point, e.at, moved, e.suppressed, overPanel};
                          },
                          [](const pointerevent::MouseUp& e) -> DragInput {
                              return draginput::MouseUp{e.point, e.at};
                          },
                          [](const pointerevent::Tick& e) -> DragInput { return draginput::Tick{e.now}; },
                          [this, &state](const pointerevent::Hover& e) -> DragInput {
                              return draginput::Hover{e.point, e.at, showsPanel(state) && m_panel.contains(e.point)};
                          },
                          [](const pointerevent::Cancel&) -> DragInput { return draginput::Cancel{}; },
                      },
                      event);
}

bool SnapEngine::missionControlOpen(const PointerEvent& event)
{
    const DragState& state = m_machine.state();
    if (const auto* up = std::get_if<pointerevent::MouseUp>(&event)) {
        if (isState<dragstate::OverTopEdge, dragstate::Dragging>(state)) {
            const auto t = EdgeSnap::target(up->point, m_currentScreen, m_settings.edgeBand);
            if (t && isTopTarget(*t))
                m_lastMissionControlOpen = m_missionControl.isOpen();
        }
    } else if (std::holds_alternative<pointerevent::Tick>(event)) {
        if (isState<dragstate::OverTopEdge, dragstate::PanelClosed>(state)) {
            m_lastMissionControlOpen = m_missionControl.isOpen();
        } else if (isState<dragstate::HoveringPanel, dragstate::PanelOpen>(state)) {
            // A pointer that left a held-open strip far behind cannot be heading for the overview's corner.
            const double retreat = m_currentScreen.top() + m_baseConfig.reopenRetreat + m_settings.edgeBand;
            if (m_machine.panelFromHold() && m_lastDragPoint.y() >= retreat)
                m_lastMissionControlOpen = false;
            else
                m_lastMissionControlOpen = m_missionControl.isOpen();
        } else {
            m_lastMissionControlOpen = false;
        }
    }
    return m_lastMissionControlOpen;
}

void SnapEngine::apply(const DragOutput& output, const QRectF& screen)
{
    std::visit(
        qv::overloaded{
            [&](const dragoutput::ApplySnap& a) {
                const auto hit = m_panel.zoneAt(a.point);
                m_panel.hidePanel();
                const auto pair = resolve(hit);
                if (pair)
                    dropThumbnailBookkeeping();  // the shrunk window is about to take its zone
                else
                    restoreFromThumbnail();
                if (pair && m_candidate)
                    reportSnap(*m_candidate, pair->zone, pair->layout, screen);
            },
            [&](const dragoutput::OpenPanel&) {
                const QList<Layout> layouts = enabledLayouts();
                if (dragPanelEnabled() && !layouts.isEmpty())
                    showDragPanel(layouts, screen);
                else
                    m_machine.panelDidNotOpen();
            },
            [&](const dragoutput::OpenPanelFromHold&) {
                const QList<Layout> layouts = enabledLayouts();
                if (!dragPanelEnabled() || layouts.isEmpty() || !m_downPoint || !resolveCandidate(*m_downPoint)) {
                    m_machine.panelDidNotOpen();
                    return;
                }
                if (!m_titleBarVerdict) {
                    // Probe where the grab point is now: the window may have travelled with the pointer.
                    QPointF probe = *m_downPoint;
                    if (m_initialFrame && m_grabPointAtResolution) {
                        if (const auto current = m_windows.frame(*m_candidate))
                            probe = *m_grabPointAtResolution
                                    + QPointF(current->x() - m_initialFrame->x(), current->y() - m_initialFrame->y());
                    }
                    m_titleBarVerdict = m_titleBar.isTitleBar(probe);
                }
                if (*m_titleBarVerdict)
                    showDragPanel(layouts, screen);
                else
                    m_machine.panelDidNotOpen();
            },
            [&](const dragoutput::LatchPanel&) {
                const auto target = m_machine.dragHasStarted() && m_releasePoint
                                        ? edgeTarget(*m_releasePoint, dragstate::Dragging{}, screen)
                                        : std::nullopt;
                if (target) {
                    m_panel.hidePanel();
                    m_machine.panelDismissed();
                    hidePreview();
                    m_dragLayouts.clear();
                    m_activeLayoutIndex.reset();
                    dropThumbnailBookkeeping();
                    if (m_candidate)
                        snapToEdge(*m_candidate, *target, screen, m_candidateIsResizable);
                } else {
                    restoreFromThumbnail();
                    hidePreview();
                    m_panel.hidePanel();
                    m_machine.panelDismissed();
                    m_dragLayouts.clear();
                    m_activeLayoutIndex.reset();
                }
            },
            [&](const dragoutput::ClosePanel&) {
                m_panel.hidePanel();
                m_interactiveLayouts.clear();
                m_interactiveTarget.reset();
                restoreFromThumbnail();
                hidePreview();
                m_dragLayouts.clear();
                m_activeLayoutIndex.reset();
            },
            [&](const dragoutput::ShowThumbnail&) { showThumbnail(m_lastDragPoint); },
            [](const dragoutput::NoAction&) {},
        },
        output);
}

bool SnapEngine::resolveCandidate(const QPointF& point)
{
    if (m_candidate)
        return true;
    if (m_candidateResolutionAttempted)
        return false;
    resolveAt(point);
    if (!m_candidate)
        return false;
    m_grabPointAtResolution = point;
    return true;
}

// Marks the attempt and takes the window pressed at the down point (or at `point` for a hold).
void SnapEngine::resolveAt(const QPointF& point)
{
    m_candidateResolutionAttempted = true;
    const auto info = m_windows.windowAt(point);
    if (!info)
        return;
    m_candidate = info->handle;
    m_candidateIsResizable = info->isResizable;
    m_initialFrame = m_windows.frame(info->handle);
}

bool SnapEngine::windowMoved(const QPointF& point)
{
    if (!m_downPoint)
        return false;
    if (!m_candidate) {
        if (m_candidateResolutionAttempted)
            return false;
        const QPointF d = point - *m_downPoint;
        if (std::hypot(d.x(), d.y()) >= m_baseConfig.movementThreshold) {
            resolveAt(*m_downPoint);
            if (m_candidate)
                m_grabPointAtResolution = point;
        }
        return false;
    }
    const auto current = m_windows.frame(*m_candidate);
    if (!current || !m_initialFrame)
        return false;
    // A size change is a resize by an edge, not a move.
    return std::abs(current->width() - m_initialFrame->width()) <= 1
           && std::abs(current->height() - m_initialFrame->height()) <= 1
           && (current->x() != m_initialFrame->x() || current->y() != m_initialFrame->y());
}

std::optional<EdgeTarget> SnapEngine::edgeTarget(const QPointF& point, const DragState& state,
                                                 const QRectF& screen) const
{
    if (m_suppressedDuringDrag || m_lastMissionControlOpen)
        return std::nullopt;
    bool topAllowed = false;
    if (isState<dragstate::OverTopEdge, dragstate::Dragging>(state)) {
        topAllowed = m_settings.isOn(SnapTrigger::topEdge);
    } else if (const auto* closed = std::get_if<dragstate::PanelClosed>(&state);
               closed && closed->reason == PanelCloseReason::gracePeriod) {
        topAllowed = false;
    } else {
        return std::nullopt;
    }
    const auto target = EdgeSnap::target(point, screen, m_settings.edgeBand);
    if (!target)
        return std::nullopt;
    if (*target == EdgeTarget::top)
        return topAllowed ? target : std::nullopt;
    return m_settings.isOn(SnapTrigger::edges) ? target : std::nullopt;
}

void SnapEngine::applyEdgeSnap(const QPointF& point, const DragState& releasedFrom, const QRectF& screen)
{
    if (!m_candidate || m_suppressedDuringDrag || m_lastMissionControlOpen)
        return;
    if (const auto target = edgeTarget(point, releasedFrom, screen))
        snapToEdge(*m_candidate, *target, screen, m_candidateIsResizable);
}

void SnapEngine::snap(const WindowHandle& window, const Zone& zone, const QRectF& screen,
                      windowkit::WindowService::FrameTaken taken)
{
    bool seeded = false;
    if (!m_preSnapFrames.contains(window)) {
        if (const auto before = m_windows.frame(window)) {
            m_preSnapFrames.insert(window, *before);
            seeded = true;
        }
    }
    const QRectF requested = zone.rect(screen, m_settings.zoneMargin);
    m_windows.requestFrame(requested, window,
                           [self = QPointer(this), window, requested, seeded,
                            taken = std::move(taken)](const std::optional<QRectF>& applied) {
                               if (!self)
                                   return;
                               // A window that went before or during the move took no frame, whatever the service answered.
                               if (!applied || !self->m_windows.frame(window)) {
                                   if (seeded)
                                       self->m_preSnapFrames.remove(window);
                                   if (taken)
                                       taken(std::nullopt);
                                   return;
                               }
                               if (frameDiffers(requested, *applied, 1.0))
                                   qCInfo(SnapLog::log).noquote()
                                       << SnapLog::frameMismatch(window.ownerPID, window.id, requested, *applied);
                               if (taken)
                                   taken(applied);
                           });
}

std::optional<QRectF> SnapEngine::snap(const WindowHandle& window, const Zone& zone, const QRectF& screen)
{
    auto taken = std::make_shared<std::optional<QRectF>>();
    snap(window, zone, screen, [taken](const std::optional<QRectF>& applied) { *taken = applied; });
    return *taken;
}

void SnapEngine::reportSnap(const WindowHandle& window, const Zone& zone, const Layout& layout, const QRectF& screen)
{
    snap(window, zone, screen,
         [self = QPointer(this), window, zone, layout, screen](const std::optional<QRectF>& applied) {
             if (!self)
                 return;
             self->m_lastSnappedFrame = applied;
             if (applied)
                 Q_EMIT self->snapped(window, zone, layout, screen);
         });
}

void SnapEngine::snapToEdge(const WindowHandle& window, EdgeTarget target, const QRectF& screen, bool isResizable)
{
    const Zone z = zone(target);
    const QRectF expected = z.rect(screen, m_settings.zoneMargin);
    snap(window, z, screen,
         [self = QPointer(this), window, target, screen, isResizable, expected](const std::optional<QRectF>& applied) {
             if (!self)
                 return;
             self->m_lastSnappedFrame = applied;
             if (applied)
                 Q_EMIT self->edgeSnapped(window, target, screen, isResizable && holdsPlace(expected, *applied));
         });
}

void SnapEngine::openPanel(const WindowHandle& window, const QRectF& screen)
{
    if (!m_settings.layoutPanelEnabled)
        return;
    m_machine.panelDismissed();
    const QList<Layout> layouts = enabledLayouts();
    m_interactiveLayouts = layouts;
    m_interactiveTarget = InteractiveTarget{window, screen};
    m_panel.setPanelAppearance(m_settings.panelAppearance());
    m_panel.showInteractivePanel(layouts, screen);
}

void SnapEngine::zoneClicked(qsizetype layout, qsizetype zone)
{
    if (!m_interactiveTarget)
        return;
    const QList<Layout> layouts = std::exchange(m_interactiveLayouts, {});
    const InteractiveTarget target = *std::exchange(m_interactiveTarget, std::nullopt);
    m_machine.panelDismissed();
    m_panel.hidePanel();
    if (layout < 0 || layout >= layouts.size() || zone < 0 || zone >= layouts[layout].zones.size())
        return;
    reportSnap(target.handle, layouts[layout].zones[zone], layouts[layout], target.screen);
}

void SnapEngine::dismissed()
{
    m_interactiveLayouts.clear();
    m_interactiveTarget.reset();
    m_machine.panelDismissed();
}

void SnapEngine::showDragPanel(const QList<Layout>& layouts, const QRectF& screen)
{
    m_interactiveLayouts.clear();
    m_interactiveTarget.reset();
    m_dragLayouts = layouts;
    m_activeLayoutIndex = 0;
    m_panel.setPanelAppearance(m_settings.panelAppearance());
    m_panel.showPanel(layouts, screen);
}

QList<Layout> SnapEngine::enabledLayouts() const
{
    QList<Layout> layouts;
    const QList<Layout>& catalogue = Layout::factoryCatalog();
    for (const QString& id : m_settings.enabledLayoutIDs) {
        const auto matches = [&id](const Layout& l) { return l.id == id; };
        if (const auto it = std::find_if(catalogue.begin(), catalogue.end(), matches); it != catalogue.end())
            layouts.append(*it);
        else if (const auto custom =
                     std::find_if(m_settings.customLayouts.begin(), m_settings.customLayouts.end(), matches);
                 custom != m_settings.customLayouts.end())
            layouts.append(*custom);
    }
    return layouts;
}

void SnapEngine::switchLayoutIfHovered(const QPointF& point)
{
    const auto index = m_panel.layoutIndexAt(point);
    if (!index || *index < 0 || *index >= m_dragLayouts.size() || index == m_activeLayoutIndex)
        return;
    m_activeLayoutIndex = *index;
    m_panel.highlightLayout(*index);
}

std::optional<SnapEngine::Pair> SnapEngine::resolve(const std::optional<PanelPresenting::ZoneHit>& hit) const
{
    if (!hit || hit->layout < 0 || hit->layout >= m_dragLayouts.size())
        return std::nullopt;
    const Layout& layout = m_dragLayouts[hit->layout];
    if (hit->zone < 0 || hit->zone >= layout.zones.size())
        return std::nullopt;
    return Pair{layout, layout.zones[hit->zone]};
}

void SnapEngine::previewZone(const std::optional<Pair>& pair, const QRectF& screen)
{
    if (pair)
        showPreviewRect(pair->zone.rect(screen, m_settings.zoneMargin));
    else
        hidePreview();
}

void SnapEngine::previewEdge(const QPointF& point, const DragState& state, const QRectF& screen)
{
    if (const auto target = edgeTarget(point, state, screen))
        showPreviewRect(zone(*target).rect(screen, m_settings.zoneMargin));
    else
        hidePreview();
}

void SnapEngine::showPreviewRect(const QRectF& rect)
{
    if (m_previewedRect && geometry::sameRect(*m_previewedRect, rect))
        return;
    m_previewedRect = rect;
    if (m_preview)
        m_preview->showPreview(rect);
}

void SnapEngine::hidePreview()
{
    if (!m_previewedRect)
        return;
    m_previewedRect.reset();
    if (m_preview)
        m_preview->hidePreview();
}

void SnapEngine::showThumbnail(const QPointF& point)
{
    if (!m_candidate || !m_candidateIsResizable)
        return;
    const auto current = m_windows.frame(*m_candidate);
    if (!current || current->width() <= 0 || current->height() <= 0)
        return;
    const auto thumbnail = DragThumbnail::rect(*current, point);
    const auto smaller = [size = current->size()](const QRectF& r) {
        return r.width() < size.width() || r.height() < size.height();
    };
    if (!thumbnail || !smaller(*thumbnail))
        return;
    // Kept from the request on: leaving the strip before the move ended grows the window back all the same, and
    // that move supersedes this one.
    const WindowHandle window = *m_candidate;
    m_thumbnailRestoreFrame = *current;
    const bool seeded = !m_preSnapFrames.contains(window);
    if (seeded) {
        m_preSnapFrames.insert(window, *current);
        m_thumbnailSeededPreSnapFrame = true;
    }
    m_windows.requestFrame(
        *thumbnail, window,
        [self = QPointer(this), window, seeded, smaller, drag = m_dragSerial](const std::optional<QRectF>& applied) {
            if (!self || self->m_dragSerial != drag || self->m_candidate != window)
                return;
            if (applied && smaller(*applied)) {
                self->m_machine.thumbnailDidShow(true);
                return;
            }
            // The window refused to shrink.
            self->m_thumbnailRestoreFrame.reset();
            if (seeded && self->m_thumbnailSeededPreSnapFrame)
                self->m_preSnapFrames.remove(window);
            self->m_thumbnailSeededPreSnapFrame = false;
            self->m_machine.thumbnailDidShow(false);
        });
}

void SnapEngine::restoreFromThumbnail()
{
    if (!m_thumbnailRestoreFrame)
        return;
    const QSizeF size = std::exchange(m_thumbnailRestoreFrame, std::nullopt)->size();
    if (m_candidate) {
        if (const auto current = m_windows.frame(*m_candidate)) {
            if (m_thumbnailSeededPreSnapFrame)
                m_preSnapFrames.remove(*m_candidate);
            // Best effort: a window that will not grow back stays as it is.
            m_windows.requestFrame(DragThumbnail::restored(size, *current, m_lastDragPoint), *m_candidate, {});
        }
    }
    m_thumbnailSeededPreSnapFrame = false;
}

void SnapEngine::dropThumbnailBookkeeping()
{
    m_thumbnailRestoreFrame.reset();
    m_thumbnailSeededPreSnapFrame = false;
}

std::optional<QRectF> SnapEngine::restore(const WindowHandle& window)
{
    const auto it = m_preSnapFrames.constFind(window);
    if (it == m_preSnapFrames.constEnd())
        return std::nullopt;
    const QRectF frame = *it;
    m_preSnapFrames.erase(it);
    auto taken = std::make_shared<std::optional<QRectF>>();
    m_windows.requestFrame(frame, window, [taken](const std::optional<QRectF>& applied) { *taken = applied; });
    return *taken;
}

void SnapEngine::forget(const WindowHandle& window)
{
    m_preSnapFrames.remove(window);
}

void SnapEngine::forget(qint32 ownerPID)
{
    m_preSnapFrames.removeIf([ownerPID](const auto& entry) { return entry.key().ownerPID == ownerPID; });
}

void SnapEngine::reset()
{
    m_machine = DragMachine{};
    resetDrag();
}

void SnapEngine::resetDrag()
{
    restoreFromThumbnail();
    ++m_dragSerial;
    m_suppressedDuringDrag = false;
    m_downPoint.reset();
    m_releasePoint.reset();
    m_candidate.reset();
    m_initialFrame.reset();
    m_grabPointAtResolution.reset();
    m_activeLayoutIndex.reset();
    m_titleBarVerdict.reset();
    m_candidateResolutionAttempted = false;
    m_candidateIsResizable = false;
    m_dragLayouts.clear();
}

bool SnapEngine::frameDiffers(const QRectF& a, const QRectF& b, double tolerance)
{
    const QRectF x = a.normalized();
    const QRectF y = b.normalized();
    return std::abs(x.left() - y.left()) > tolerance || std::abs(x.top() - y.top()) > tolerance
           || std::abs(x.x() + x.width() - (y.x() + y.width())) > tolerance
           || std::abs(x.y() + x.height() - (y.y() + y.height())) > tolerance;
}

bool SnapEngine::holdsPlace(const QRectF& expected, const QRectF& actual)
{
    const auto common = geometry::intersection(expected, actual);
    if (!common)
        return false;
    const QRectF e = expected.normalized();
    const QRectF a = actual.normalized();
    const double intersectionArea = common->width() * common->height();
    const double unionArea = e.width() * e.height() + a.width() * a.height() - intersectionArea;
    return unionArea > 0 && intersectionArea / unionArea >= 0.8;
}

}  // namespace qv::snap

#include "moc_SnapEngine.cpp"
