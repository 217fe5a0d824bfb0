#include "PaintCore/DragShapeTool.h"

#include <algorithm>
#include <cstdlib>

#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

PixelRect DragShapeTool::span(PixelPoint origin, PixelPoint point)
{
    return {std::min(origin.x, point.x), std::min(origin.y, point.y), std::abs(point.x - origin.x) + 1,
            std::abs(point.y - origin.y) + 1};
}

ShapePreviewColors DragShapeTool::makeColors(const ToolContext& context, bool secondaryButton) const
{
    return PreviewState::shapeColors(fill, context, secondaryButton);
}

PixelRect DragShapeTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack&, const ToolContext& context)
{
    const qint64 t = std::max<qint64>(context.brushSize, 1);
    DragShape& s = m_state;
    return std::visit(qv::overloaded{
                          [&](const ToolEvent::Down& e) {
                              const PixelPoint p{e.x, e.y};
                              s.origin = p;
                              s.secondaryButton = e.secondaryButton;
                              s.didDrag = false;
                              s.finished.reset();
                              s.pending.clear();
                              s.pending.show(makePreview(p, p, t), makeColors(context, s.secondaryButton), t, canvas);
                              return s.pending.rect;
                          },
                          [&](const ToolEvent::Drag& e) {
                              if (!s.origin)
                                  return PixelRect::empty;
                              const PixelPoint p{e.x, e.y};
                              if (p != *s.origin)
                                  s.didDrag = true;
                              return s.pending.show(makePreview(*s.origin, p, t),
                                                    makeColors(context, s.secondaryButton), t, canvas);
                          },
                          [&](const ToolEvent::Up& e) {
                              if (!s.origin)
                                  return PixelRect::empty;
                              const PixelPoint origin = *s.origin;
                              const PixelPoint p{e.x, e.y};
                              s.origin.reset();
                              if (!s.didDrag && p == origin)
                                  s.finished.reset();  // a click leaves nothing
                              else
                                  s.finished = makePending(origin, p, context, s.secondaryButton);
                              return s.pending.clear();
                          },
                      },
                      event.value);
}

std::optional<PendingShape> DragShapeTool::takePending()
{
    return std::exchange(m_state.finished, std::nullopt);
}

PixelRect DragShapeTool::cancel()
{
    m_state.origin.reset();
    m_state.finished.reset();
    return m_state.pending.clear();
}

}  // namespace qv::paint
