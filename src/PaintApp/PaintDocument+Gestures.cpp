#include "PaintApp/PaintDocument.h"

#include <QTimer>

#include "PaintCore/SelectionShape.h"

namespace qv::paintapp {

using namespace qv::paint;

// Routing one event.

void PaintDocument::handle(const ToolEvent& event)
{
    copyFillIntoTools();
    Tool* tool = activeTool();
    if (!tool)
        return;
    const PixelRect r = tool->handle(event, writableCanvas(), m_undo, m_context);

    if (m_tool == PaintToolKind::eyedropper) {
        if (const auto* down = std::get_if<ToolEvent::Down>(&event.value);
            down && m_canvas->bounds().contains(down->x, down->y) && m_eyedropper.picked) {
            m_eyedropperPicked = true;
            Q_EMIT colorPicked(*m_eyedropper.picked, down->secondaryButton);
        }
        return;
    }
    if (drawsShape(m_tool)) {
        reportOverlay(r);
        return;
    }
    if (!r.isEmpty())
        markChanged();
    switch (m_tool) {
    case PaintToolKind::eraser:
    case PaintToolKind::pencil:
    case PaintToolKind::brush:
    case PaintToolKind::airbrush:
    case PaintToolKind::texturedBrush:
        reportDamage(tool->lastEventRegion().value_or(r));
        break;
    case PaintToolKind::fill:
        if (std::holds_alternative<ToolEvent::Down>(event.value))
            reportDamage(r);
        break;
    default:
        reportDamage(r);
        break;
    }
}

// Gestures.

void PaintDocument::mouseDown(PixelPoint p, bool secondaryButton, int clickCount)
{
    m_isTracking = true;
    m_eyedropperPicked = false;
    m_deferredDown.reset();
    if (m_pendingShape) {
        commitPendingShape();
        m_deferredDown = DeferredDown{p, secondaryButton};
        return;
    }
    if (isSelection(m_tool)) {
        beginSelectionGesture(p);
        return;
    }
    if (m_tool == PaintToolKind::magnifier || m_tool == PaintToolKind::text)
        return;
    if (m_tool == PaintToolKind::polygon && clickCount > 1 && !m_polygon.vertices().empty()) {
        finishPolygon();
        return;
    }
    handle(ToolEvent::down(p.x, p.y, secondaryButton));
    if (m_tool == PaintToolKind::airbrush)
        startAirbrush(p);
}

void PaintDocument::mouseDragged(PixelPoint p)
{
    if (!m_isTracking)
        return;
    if (isSelection(m_tool)) {
        dragSelectionGesture(p);
        return;
    }
    if (m_tool == PaintToolKind::magnifier || m_tool == PaintToolKind::text)
        return;
    if (m_deferredDown) {
        const DeferredDown held = *m_deferredDown;
        m_deferredDown.reset();
        handle(ToolEvent::down(held.point.x, held.point.y, held.secondaryButton));
    }
    m_airbrushPoint = p;
    handle(ToolEvent::drag(p.x, p.y));
}

void PaintDocument::mouseUp(PixelPoint p)
{
    if (!m_isTracking)
        return;
    m_isTracking = false;
    stopAirbrush();
    if (m_deferredDown) {
        m_deferredDown.reset();
        notify();
        return;
    }
    if (isSelection(m_tool)) {
        endSelectionGesture(p);
        return;
    }
    if (m_tool == PaintToolKind::magnifier || m_tool == PaintToolKind::text)
        return;
    handle(ToolEvent::up(p.x, p.y));
    if (m_tool == PaintToolKind::polygon && m_polygon.wantsClose()) {
        finishPolygon();
        return;
    }
    std::optional<PendingShape> finished;
    switch (m_tool) {
    case PaintToolKind::line:
        finished = m_line.takePending();
        break;
    case PaintToolKind::rectangle:
        finished = m_rectangle.takePending();
        break;
    case PaintToolKind::ellipse:
        finished = m_ellipse.takePending();
        break;
    case PaintToolKind::shape:
        finished = m_polygonShape.takePending();
        break;
    case PaintToolKind::curve:
        finished = m_curve.takePending();
        break;
    default:
        break;
    }
    if (finished) {
        m_pendingShape = std::move(finished);
        reportOverlay(m_pendingShape->repaintRect());
    }
    m_undo.commit();
    if (m_tool == PaintToolKind::eyedropper && m_eyedropperPicked) {
        m_eyedropperPicked = false;
        returnFromEyedropper();
    }
    notify();
}

std::optional<PixelPoint> PaintDocument::shapeAnchor() const
{
    switch (m_tool) {
    case PaintToolKind::line:
    case PaintToolKind::rectangle:
    case PaintToolKind::ellipse:
    case PaintToolKind::shape:
        return activeTool()->anchor();
    default:
        return std::nullopt;
    }
}

std::optional<ShapePreview> PaintDocument::preview() const
{
    if (m_pendingShape)
        return m_pendingShape->preview();
    if (drawsShape(m_tool))
        return activeTool()->preview();
    return std::nullopt;
}

std::optional<ShapePreviewColors> PaintDocument::previewColors() const
{
    if (m_pendingShape)
        return m_pendingShape->previewColors();
    if (drawsShape(m_tool))
        return activeTool()->previewColors();
    return std::nullopt;
}

bool PaintDocument::hasPendingCancelable() const
{
    return preview() || m_curve.isBuilding() || !m_polygon.vertices().empty() || m_selection.hasSelection()
           || m_selection.floating() || m_isTracking;
}

PixelRect PaintDocument::rect(PixelPoint from, PixelPoint to)
{
    return {std::min(from.x, to.x), std::min(from.y, to.y), std::abs(to.x - from.x) + 1, std::abs(to.y - from.y) + 1};
}

// Airbrush repeat.

void PaintDocument::startAirbrush(PixelPoint p)
{
    m_airbrushPoint = p;
    m_airbrushTimer->start();
}

void PaintDocument::stopAirbrush()
{
    m_airbrushTimer->stop();
}

bool PaintDocument::isAirbrushRunning() const
{
    return m_airbrushTimer->isActive();
}

void PaintDocument::airbrushTick()
{
    if (!m_isTracking || m_tool != PaintToolKind::airbrush || !m_airbrushTimer->isActive())
        return;
    handle(ToolEvent::drag(m_airbrushPoint.x, m_airbrushPoint.y));
}

// Selection gestures.

void PaintDocument::beginSelectionGesture(PixelPoint p)
{
    if (m_selection.hasSelection() && m_selection.rect().contains(p.x, p.y)) {
        if (!m_selection.floating()) {
            const PixelRect lifted = m_selection.lift(writableCanvas(), m_undo, m_context.secondary);
            if (!lifted.isEmpty()) {
                markChanged();
                reportDamage(lifted);
            }
        }
        m_selectionGesture = SelectionGesture{GestureKind::moving, p};
        return;
    }
    stampFloating();
    reportOverlay(m_selection.clear());
    m_selectionGesture = SelectionGesture{GestureKind::marking, p};
    m_lassoPoints.clear();
    if (m_tool == PaintToolKind::freeSelect)
        m_lassoPoints.push_back(p);
    notify();
}

void PaintDocument::dragSelectionGesture(PixelPoint p)
{
    if (!m_selectionGesture)
        return;
    const PixelRect old = m_selection.rect();
    if (m_selectionGesture->kind == GestureKind::moving) {
        m_selection.move(p.x - m_selectionGesture->point.x, p.y - m_selectionGesture->point.y);
        m_selectionGesture->point = p;
    } else if (m_tool == PaintToolKind::rectSelect) {
        m_selection.begin(SelectionShape::rectangular(rect(m_selectionGesture->point, p)), *m_canvas);
    } else {
        m_lassoPoints.push_back(p);
        m_selection.begin(SelectionShape::freeform(m_lassoPoints), *m_canvas);
    }
    reportOverlay(old.united(m_selection.rect()));
    Q_EMIT selectionRectChanged(m_selection.rect());
}

void PaintDocument::endSelectionGesture(PixelPoint p)
{
    dragSelectionGesture(p);
    m_selectionGesture.reset();
    m_lassoPoints.clear();
    reportOverlay(m_selection.finishMarking());
    if (!m_selection.floating())
        m_undo.commit();
    notify();
}

}  // namespace qv::paintapp
