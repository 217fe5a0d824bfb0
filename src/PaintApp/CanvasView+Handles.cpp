#include <QCursor>
#include <QPainter>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintCore/Canvas.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

Qt::CursorShape cornerCursor(SelectionHandle h)
{
    // Qt has no per-corner frame cursors: the two diagonals stand for the four corners.
    return h == SelectionHandle::topLeft || h == SelectionHandle::bottomRight ? Qt::SizeFDiagCursor
                                                                              : Qt::SizeBDiagCursor;
}

Qt::CursorShape selectionCursor(SelectionHandle h)
{
    switch (h) {
    case SelectionHandle::left:
    case SelectionHandle::right:
        return Qt::SizeHorCursor;
    case SelectionHandle::top:
    case SelectionHandle::bottom:
        return Qt::SizeVerCursor;
    default:
        return cornerCursor(h);
    }
}

}  // namespace

bool CanvasView::anyDragOpen() const
{
    return m_handleDrag || m_selectionDrag || m_shapeDrag || m_textDrag;
}

std::optional<CanvasView::Handle> CanvasView::handle(QPointF point) const
{
    const CanvasScale sc = scale();
    if (isEditingText())
        if (const auto hit = TextBoxFrame::hitTest(point, m_textRect, sc, {}))
            return Handle{*hit};
    if (const auto& shape = m_document->pendingShape())
        if (const auto hit = shape->hitTest(point, sc, {}))
            return Handle{*hit};
    const PixelRect& selection = m_document->selection().rect();
    if (selection.width >= 1 && selection.height >= 1)
        if (const auto h = hitTestSelectionHandle(point, selection, sc, {}))
            return Handle{*h};
    if (const auto h = hitTestCanvasHandle(point, m_document->canvas().bounds(), sc, {}))
        return Handle{*h};
    return std::nullopt;
}

Qt::CursorShape CanvasView::cursorShape(const Handle& handle) const
{
    return std::visit(
        [this](const auto& h) -> Qt::CursorShape {
            using T = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<T, CanvasHandle>) {
                switch (h) {
                case CanvasHandle::right:
                    return Qt::SizeHorCursor;
                case CanvasHandle::bottom:
                    return Qt::SizeVerCursor;
                case CanvasHandle::bottomRight:
                    return Qt::SizeFDiagCursor;
                }
                return Qt::ArrowCursor;
            } else if constexpr (std::is_same_v<T, SelectionHandle>) {
                return selectionCursor(h);
            } else if constexpr (std::is_same_v<T, TextBoxFrame::Hit>) {
                if (h.kind == TextBoxFrame::Hit::Kind::handle)
                    return selectionCursor(h.handle);
                return m_textDrag ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
            } else {
                if (h.tag == PendingShape::Hit::Tag::handle)
                    return selectionCursor(h.handle);
                return m_shapeDrag ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
            }
        },
        handle.value);
}

void CanvasView::setHandleCursor(const Handle& handle)
{
    m_hoveredHandle = handle;
    setCursor(cursorShape(handle));
}

void CanvasView::updateCursor(QPointF point)
{
    std::optional<Handle> current;
    if (m_handleDrag)
        current = Handle{m_handleDrag->handle};
    else if (m_selectionDrag)
        current = Handle{m_selectionDrag->handle};
    else if (m_textDrag)
        current = Handle{m_textDrag->hit};
    else if (m_shapeDrag)
        current = Handle{m_shapeDrag->hit};
    else
        current = handle(point);
    if (!current) {
        if (!m_hoveredHandle)
            return;
        m_hoveredHandle.reset();
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (current == m_hoveredHandle)
        return;
    setHandleCursor(*current);
}

void CanvasView::pointerLeft()
{
    if (m_hoveredHandle && !m_handleDrag && !m_selectionDrag && !m_shapeDrag) {
        m_hoveredHandle.reset();
        setCursor(Qt::ArrowCursor);
    }
}

QPointF CanvasView::pointerLocation() const
{
    return window() ? QPointF(mapFromGlobal(QCursor::pos())) : QPointF();
}

bool CanvasView::beginHandlePress(QPointF viewPoint, bool secondary)
{
    if (!secondary && !m_textDrag && isEditingText()) {
        if (const auto hit = TextBoxFrame::hitTest(viewPoint, m_textRect, scale(), {})) {
            m_textDrag = TextDrag{*hit, viewPoint, m_textRect};
            m_secondaryButton = false;
            setHandleCursor(Handle{*hit});
            return false;
        }
    }
    if (secondary && !anyDragOpen()) {
        const auto h = handle(viewPoint);
        if (h
            && (std::holds_alternative<TextBoxFrame::Hit>(h->value)
                || std::holds_alternative<PendingShape::Hit>(h->value)))
            return false;
    }
    if (secondary || anyDragOpen())
        return true;
    const auto h = handle(viewPoint);
    if (!h)
        return true;
    setFocus(Qt::MouseFocusReason);
    m_secondaryButton = false;
    commitText(false);
    if (const auto* c = std::get_if<CanvasHandle>(&h->value)) {
        m_handleDrag = HandleDrag{*c, viewPoint, {m_document->canvas().width(), m_document->canvas().height()}};
        m_previewSize.reset();
        setHandleCursor(*h);
    } else if (const auto* s = std::get_if<SelectionHandle>(&h->value)) {
        const PixelRect start = m_document->selection().rect();
        if (m_document->liftForEditing()) {
            m_selectionDrag = SelectionDrag{*s, viewPoint, start};
            m_selectionPreview.reset();
            setHandleCursor(*h);
        }
    } else if (const auto* hit = std::get_if<PendingShape::Hit>(&h->value)) {
        if (const auto& shape = m_document->pendingShape()) {
            m_shapeDrag = ShapeDrag{*hit, viewPoint, *shape};
            setHandleCursor(*h);
        }
    }
    return false;
}

bool CanvasView::dragStep(QPointF point)
{
    if (m_textDrag) {
        dragTextFrame(point);
        return true;
    }
    if (m_handleDrag) {
        dragHandle(point);
        return true;
    }
    if (m_selectionDrag) {
        dragSelectionHandle(point);
        return true;
    }
    if (m_shapeDrag) {
        dragShapeFrame(point);
        return true;
    }
    return false;
}

bool CanvasView::finishHandleGesture(bool stretching)
{
    if (m_textDrag) {
        endTextDrag();
        return true;
    }
    if (m_handleDrag) {
        endHandleDrag(stretching);
        return true;
    }
    if (m_selectionDrag) {
        endSelectionDrag();
        return true;
    }
    if (m_shapeDrag) {
        endShapeDrag();
        return true;
    }
    return false;
}

void CanvasView::dragHandle(QPointF point)
{
    if (!m_handleDrag)
        return;
    const PixelSize next = newSize(m_handleDrag->handle, m_handleDrag->size, m_handleDrag->start, point, scale());
    const bool first = !m_previewSize;
    const PixelSize previous = m_previewSize.value_or(m_handleDrag->size);
    if (next == previous)
        return;
    m_previewSize = next;
    const QSize wanted = sizeHint();
    if (width() < wanted.width() || height() < wanted.height())
        resize(std::max(width(), wanted.width()), std::max(height(), wanted.height()));
    const double s = scale().pointsPerPixel();
    refreshPreviewFrame(QRectF(0, 0, double(previous.width) * s, double(previous.height) * s),
                        QRectF(0, 0, double(next.width) * s, double(next.height) * s), first);
    Q_EMIT canvasResizePreview(next);
}

void CanvasView::dragSelectionHandle(QPointF point)
{
    if (!m_selectionDrag)
        return;
    const PixelRect next =
        newRect(m_selectionDrag->handle, m_selectionDrag->rect, m_selectionDrag->start, point, scale());
    const PixelRect previous = m_selectionPreview.value_or(m_selectionDrag->rect);
    if (next == previous)
        return;
    m_selectionPreview = next;
    refreshFrameEdges(scale().viewRect(previous, {}));
    refreshFrameEdges(scale().viewRect(next, {}));
    Q_EMIT m_document->selectionRectChanged(next);
}

void CanvasView::dragShapeFrame(QPointF point)
{
    if (!m_shapeDrag)
        return;
    const PendingShape& start = m_shapeDrag->shape;
    const PendingShape next =
        m_shapeDrag->hit.tag == PendingShape::Hit::Tag::body
            ? start.moved(m_shapeDrag->start, point, scale())
            : start.resized(newRect(m_shapeDrag->hit.handle, start.rect, m_shapeDrag->start, point, scale()));
    m_document->updatePendingShape(next);
}

void CanvasView::endHandleDrag(bool stretching)
{
    if (!m_handleDrag)
        return;
    const PixelSize start = m_handleDrag->size;
    const std::optional<PixelSize> preview = m_previewSize;
    m_handleDrag.reset();
    m_previewSize.reset();
    Q_EMIT canvasResizePreview(std::nullopt);
    resize(sizeHint());
    updateGeometry();
    m_ledger.overlayChanged();
    update();
    if (preview && *preview != start)
        Q_EMIT canvasResizeRequested(*preview, stretching);
    updateCursor(pointerLocation());
}

void CanvasView::endSelectionDrag()
{
    if (!m_selectionDrag)
        return;
    const PixelRect start = m_selectionDrag->rect;
    const std::optional<PixelRect> preview = m_selectionPreview;
    m_selectionDrag.reset();
    m_selectionPreview.reset();
    if (preview)
        refreshFrameEdges(scale().viewRect(*preview, {}));
    m_document->endSelectionResize(preview.value_or(start));
    updateCursor(pointerLocation());
}

void CanvasView::endShapeDrag()
{
    if (!m_shapeDrag)
        return;
    m_shapeDrag.reset();
    m_hoveredHandle.reset();
    updateCursor(pointerLocation());
}

void CanvasView::refreshFrameEdges(const QRectF& r)
{
    const QRectF g = r.adjusted(-3, -3, 3, 3);
    const QRectF strips[] = {
        {g.left(), g.top(), g.width(), 6},
        {g.left(), g.bottom() - 6, g.width(), 6},
        {g.left(), g.top(), 6, g.height()},
        {g.right() - 6, g.top(), 6, g.height()},
    };
    for (const QRectF& strip : strips)
        invalidateStrip(strip);
}

void CanvasView::refreshPreviewFrame(const QRectF& a, const QRectF& b, bool first)
{
    const double maxX = std::max(a.right(), b.right());
    const double maxY = std::max(a.bottom(), b.bottom());
    invalidateStrip({std::min(a.right(), b.right()) - 3, 0, std::abs(a.right() - b.right()) + 6, maxY + 3});
    invalidateStrip({0, std::min(a.bottom(), b.bottom()) - 3, maxX + 3, std::abs(a.bottom() - b.bottom()) + 6});
    if (first) {
        invalidateStrip({0, 0, maxX + 3, 3});
        invalidateStrip({0, 0, 3, maxY + 3});
    }
}

void CanvasView::invalidateStrip(const QRectF& strip)
{
    m_ledger.overlayChanged();
    update(strip.toAlignedRect());
}

void CanvasView::strokeDashedFrame(QPainter& painter, const QRectF& rect)
{
    painter.save();
    QPen pen(ui::SystemPalette::color(ui::SystemColor::label), 1);
    pen.setDashPattern({3, 3});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void CanvasView::drawCanvasHandles(QPainter& painter, const QRect& dirty) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double s = scale().pointsPerPixel();
    if (m_previewSize) {
        const QRectF frame(0, 0, double(m_previewSize->width) * s, double(m_previewSize->height) * s);
        if (frame.adjusted(-2, -2, 2, 2).intersects(QRectF(dirty)))
            strokeDashedFrame(painter, frame);
    }
    for (CanvasHandle h : allCanvasHandles) {
        const QRectF square = handleRect(h, m_document->canvas().bounds(), scale(), {});
        if (square.adjusted(-1, -1, 1, 1).intersects(QRectF(dirty)))
            drawHandleSquare(painter, square);
    }
    painter.restore();
}

void CanvasView::drawSelectionHandles(QPainter& painter, const QRect& dirty) const
{
    const PixelRect& rect = m_document->selection().rect();
    const bool hasRect = rect.width >= 1 && rect.height >= 1;
    if (!hasRect && !m_selectionPreview)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(canvasFrame().adjusted(-5, -5, 5, 5));
    if (m_selectionPreview) {
        const QRectF frame = scale().viewRect(*m_selectionPreview, {});
        if (frame.adjusted(-2, -2, 2, 2).intersects(QRectF(dirty)))
            strokeDashedFrame(painter, frame);
    }
    const auto& gesture = m_document->selectionGesture();
    const bool marking = gesture && gesture->kind == PaintDocument::GestureKind::marking;
    if (hasRect && !marking) {
        for (SelectionHandle h : allSelectionHandles) {
            const QRectF square = handleRect(h, rect, scale(), {});
            if (square.adjusted(-1, -1, 1, 1).intersects(QRectF(dirty)))
                drawHandleSquare(painter, square);
        }
    }
    painter.restore();
}

}  // namespace qv::paintapp
