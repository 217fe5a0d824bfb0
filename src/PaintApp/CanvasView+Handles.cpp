#include <QPainter>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"

namespace qv::paintapp {

using namespace qv::paint;

bool CanvasView::anyDragOpen() const
{
    return false;
}

bool CanvasView::beginHandlePress(QPointF, bool)
{
    return true;
}

bool CanvasView::dragStep(QPointF)
{
    return false;
}

bool CanvasView::finishHandleGesture(bool)
{
    return false;
}

void CanvasView::updateCursor(QPointF) {}

void CanvasView::pointerLeft() {}

void CanvasView::refreshFrameEdges(const QRectF& r)
{
    const QRectF g = r.adjusted(-3, -3, 3, 3);
    const QRectF strips[] = {
        {g.left(), g.top(), g.width(), 6},
        {g.left(), g.bottom() - 6, g.width(), 6},
        {g.left(), g.top(), 6, g.height()},
        {g.right() - 6, g.top(), 6, g.height()},
    };
    for (const QRectF& strip : strips) {
        m_ledger.overlayChanged();
        update(strip.toAlignedRect());
    }
}

}  // namespace qv::paintapp
