#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintCore/Canvas.h"

namespace qv::paintapp {

using namespace qv::paint;

void CanvasView::updateTextDrag(std::optional<PixelPoint> to)
{
    if (!to) {
        if (m_textDragRect) {
            refreshFrameEdges(scale().viewRect(*m_textDragRect, {}));
            m_textDragRect.reset();
        }
        return;
    }
    if (!m_textOrigin)
        return;
    const PixelRect r = PaintDocument::rect(*m_textOrigin, *to).intersected(m_document->canvas().bounds());
    if (m_textDragRect == r)
        return;
    if (m_textDragRect)
        refreshFrameEdges(scale().viewRect(*m_textDragRect, {}));
    refreshFrameEdges(scale().viewRect(r, {}));
    m_textDragRect = r;
}

bool CanvasView::isEditingText() const
{
    return false;
}

void CanvasView::commitText(bool) {}

void CanvasView::openTextEditor(const PixelRect&) {}

void CanvasView::layoutTextBox() {}

void CanvasView::applyTextOptions() {}

}  // namespace qv::paintapp
