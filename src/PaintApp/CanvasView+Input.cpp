#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/PaintContextMenu.h"

namespace qv::paintapp {

using namespace qv::paint;
using Phase = PaintRules::SelectionGesturePhase;

namespace {

bool isFreehand(PaintToolKind tool)
{
    return tool == PaintToolKind::eraser || tool == PaintToolKind::pencil || tool == PaintToolKind::brush
           || tool == PaintToolKind::texturedBrush;
}

bool snapsToGridPoints(PaintToolKind tool)
{
    return tool == PaintToolKind::text || drawsShape(tool);
}

}  // namespace

void CanvasView::setPressedMouseButtons(std::function<Qt::MouseButtons()> source)
{
    m_pressedMouseButtons = std::move(source);
}

void CanvasView::setContextMenuProvider(std::function<QMenu*()> provider)
{
    m_contextMenuProvider = std::move(provider);
}

PixelPoint CanvasView::canvasPoint(QPointF viewPoint) const
{
    return scale().canvasPoint(viewPoint, {});
}

PixelPoint CanvasView::snapped(PixelPoint point, Phase phase) const
{
    if (!m_snapsToGrid)
        return point;
    const qint64 step = gridStep();
    const PaintToolKind tool = m_document->tool();
    if (snapsToGridPoints(tool))
        return PaintRules::snappedToGrid(point, step);
    if (tool == PaintToolKind::rectSelect) {
        const PixelRect& rect = m_document->selection().rect();
        const auto& gesture = m_document->selectionGesture();
        const bool marking = gesture && gesture->kind == PaintDocument::GestureKind::marking;
        return PaintRules::selectionPoint(point, step, phase, rect.isEmpty() ? std::nullopt : std::optional(rect),
                                          marking);
    }
    return point;
}

PixelPoint CanvasView::constrained(PixelPoint point, Qt::KeyboardModifiers modifiers) const
{
    if (!(modifiers & Qt::ShiftModifier))
        return point;
    const PaintToolKind tool = m_document->tool();
    if (isSelection(tool)) {
        const auto& gesture = m_document->selectionGesture();
        if (gesture && gesture->kind == PaintDocument::GestureKind::marking)
            return PaintRules::constrained(point, gesture->point, tool);
        return point;
    }
    if (const auto anchor = m_document->shapeAnchor())
        return PaintRules::constrained(point, *anchor, tool);
    return point;
}

void CanvasView::saveCoalescing()
{
    if (m_coalescingBeforeStroke)
        return;
    m_coalescingBeforeStroke = CoalescingSaved{QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents)};
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
}

void CanvasView::restoreCoalescing()
{
    if (!m_coalescingBeforeStroke)
        return;
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, m_coalescingBeforeStroke->value);
    m_coalescingBeforeStroke.reset();
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        begin(event, false);
    else if (event->button() == Qt::RightButton)
        rightPress(event);
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second click of a double click here; it is a press like any other.
    mousePressEvent(event);
}

void CanvasView::begin(QMouseEvent* event, bool secondary)
{
    if (m_inputFrozen)
        return;
    const QPointF viewPoint = event->position();
    // A primary press while a gesture is still open means its release was lost: end it where it was.
    if (!secondary && (anyDragOpen() || m_gesturePoint))
        finishGesture(m_gesturePoint.value_or(snapped(canvasPoint(viewPoint), Phase::press)), false);
    m_gesturePoint = snapped(canvasPoint(viewPoint), Phase::press);
    if (!beginHandlePress(viewPoint, secondary))
        return;
    setFocus(Qt::MouseFocusReason);
    m_secondaryButton = secondary;
    const PixelPoint p = snapped(canvasPoint(viewPoint), Phase::press);
    commitText(false);
    const PaintToolKind tool = m_document->tool();
    if (!m_document->canvas().bounds().contains(p.x, p.y)) {
        m_document->commitPendingShape();
        if (tool == PaintToolKind::eyedropper)
            m_pendingScreenSample = secondary;
        return;
    }
    Q_EMIT cursorMoved(p);
    if (isFreehand(tool))
        saveCoalescing();
    if (tool == PaintToolKind::magnifier) {
        setZoom(secondary ? m_zoom.previous() : m_zoom.next());
        return;
    }
    if (tool == PaintToolKind::text) {
        m_textOrigin = p;
        return;
    }
    m_document->mouseDown(p, secondary, event->type() == QEvent::MouseButtonDblClick ? 2 : 1);
}

void CanvasView::rightPress(QMouseEvent* event)
{
    if (m_inputFrozen)
        return;
    const PixelPoint p = snapped(canvasPoint(event->position()), Phase::press);
    const bool overSelection = m_document->selection().rect().contains(p.x, p.y);
    if (!isEditingText() && PaintContextMenu::opensOnRightClick(m_document->tool(), overSelection)) {
        setFocus(Qt::MouseFocusReason);
        if (m_contextMenuProvider)
            if (QMenu* menu = m_contextMenuProvider())
                menu->popup(mapToGlobal(event->position().toPoint()));
        return;
    }
    begin(event, true);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton))
        drag(event);
    else
        moved(event);
}

void CanvasView::drag(QMouseEvent* event)
{
    if (m_inputFrozen || !m_gesturePoint || m_pendingScreenSample)
        return;
    if (dragStep(event->position()))
        return;
    const PixelPoint p = constrained(snapped(canvasPoint(event->position()), Phase::drag), event->modifiers());
    m_gesturePoint = p;
    Q_EMIT cursorMoved(p);
    switch (m_document->tool()) {
    case PaintToolKind::magnifier:
        break;
    case PaintToolKind::text:
        updateTextDrag(p);
        break;
    default:
        m_document->mouseDragged(p);
        break;
    }
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        release(event);
}

void CanvasView::release(QMouseEvent* event)
{
    if (m_inputFrozen || !m_gesturePoint)
        return;
    const PixelPoint p = constrained(snapped(canvasPoint(event->position()), Phase::drag), event->modifiers());
    finishGesture(p, event->modifiers().testFlag(Qt::ShiftModifier));
}

void CanvasView::finishGesture(PixelPoint p, bool stretching)
{
    if (m_pendingScreenSample) {
        const bool secondary = *m_pendingScreenSample;
        m_pendingScreenSample.reset();
        m_secondaryButton = false;
        Q_EMIT screenSampleRequested(secondary);
    } else if (!finishHandleGesture(stretching)) {
        switch (m_document->tool()) {
        case PaintToolKind::magnifier:
            break;
        case PaintToolKind::text:
            updateTextDrag(std::nullopt);
            if (m_textOrigin)
                openTextEditor(PaintDocument::rect(*m_textOrigin, p));
            m_textOrigin.reset();
            break;
        default:
            m_document->mouseUp(p);
            break;
        }
        m_secondaryButton = false;
    }
    m_gesturePoint.reset();
    restoreCoalescing();
}

void CanvasView::moved(QMouseEvent* event)
{
    if (m_gesturePoint && m_pressedMouseButtons && m_pressedMouseButtons() == Qt::NoButton) {
        m_pendingScreenSample.reset();
        finishGesture(*m_gesturePoint, false);
    }
    const PixelPoint p = snapped(canvasPoint(event->position()), Phase::press);
    if (m_document->canvas().bounds().contains(p.x, p.y))
        Q_EMIT cursorMoved(p);
    else
        Q_EMIT cursorMoved(std::nullopt);
    updateCursor(event->position());
}

void CanvasView::leaveEvent(QEvent* event)
{
    Q_EMIT cursorMoved(std::nullopt);
    pointerLeft();
    QWidget::leaveEvent(event);
}

void CanvasView::windowDeactivated()
{
    restoreCoalescing();
    m_pendingScreenSample.reset();
    if (m_gesturePoint)
        finishGesture(*m_gesturePoint, false);
}

void CanvasView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        windowDeactivated();
    if (event->type() == QEvent::LanguageChange)
        updateAccessibleName();
    QWidget::changeEvent(event);
}

bool CanvasView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        adoptBackingScale(devicePixelRatioF());
        break;
    case QEvent::WindowDeactivate:
        windowDeactivated();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void CanvasView::keyPressEvent(QKeyEvent* event)
{
    if (m_inputFrozen) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Keys handled here are accepted; the rest go on to the parent.
    event->accept();
    const int key = event->key();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isEditingText())
            commitText(false);
        else
            m_document->closePending();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (!m_document->selection().rect().isEmpty()) {
            Q_EMIT deleteRequested();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (isEditingText() || m_document->hasPendingCancelable()) {
            commitText(true);
            m_document->cancelPending();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_document->selection().floating()) {
            const qint64 n = shift ? 10 : 1;
            const qint64 dx = key == Qt::Key_Left ? -n : key == Qt::Key_Right ? n : 0;
            const qint64 dy = key == Qt::Key_Up ? -n : key == Qt::Key_Down ? n : 0;
            m_document->moveFloating(dx, dy);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CanvasView::showContextMenuFromKeyboard()
{
    if (isEditingText())
        return;
    setFocus(Qt::ShortcutFocusReason);
    if (m_contextMenuProvider)
        if (QMenu* menu = m_contextMenuProvider())
            menu->popup(mapToGlobal(contextMenuAnchor()));
}

QPoint CanvasView::contextMenuAnchor() const
{
    const QRect visible = visibleRegion().boundingRect();
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    if (visible.contains(pointer))
        return pointer;
    const PixelRect& selection = m_document->selection().rect();
    if (!selection.isEmpty())
        return scale().viewPoint({selection.x, selection.y}, {}).toPoint();
    return visible.topLeft() + QPoint(8, 8);
}

}  // namespace qv::paintapp
