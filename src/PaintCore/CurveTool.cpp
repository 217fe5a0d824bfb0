#include "PaintCore/CurveTool.h"

#include <algorithm>
#include <cmath>

#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

PixelPoint CurveTool::interpolate(PixelPoint a, PixelPoint b, double f)
{
    return {qint64(std::llround(double(a.x) + f * double(b.x - a.x))),
            qint64(std::llround(double(a.y) + f * double(b.y - a.y)))};
}

PixelRect CurveTool::refresh(const ToolContext& context, const Canvas& canvas)
{
    const qint64 t = std::max<qint64>(context.brushSize, 1);
    ShapePreview next = m_phase == Phase::draggingChord
                            ? ShapePreview{ShapePreview::Line{m_start, m_end, t}}
                            : ShapePreview{ShapePreview::Curve{m_start, m_end, m_control1, m_control2, t}};
    return m_pending.show(std::move(next), {context.color(m_secondaryButton), std::nullopt}, t, canvas);
}

PendingShape CurveTool::shape(const ToolContext& context) const
{
    return PendingShape::curve(m_start, m_end, m_control1, m_control2, context, m_secondaryButton);
}

PixelRect CurveTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack&, const ToolContext& context)
{
    const PixelPoint p{event.x(), event.y()};
    switch (m_phase) {
    case Phase::idle:
        if (const auto* down = std::get_if<ToolEvent::Down>(&event.value)) {
            m_secondaryButton = down->secondaryButton;
            m_start = m_end = m_control1 = m_control2 = p;
            m_chordDragged = false;
            m_pending.clear();
            m_finished.reset();
            m_phase = Phase::draggingChord;
            return refresh(context, canvas);
        }
        return PixelRect::empty;
    case Phase::draggingChord:
        return std::visit(qv::overloaded{
                              [&](const ToolEvent::Down&) {
                                  m_end = p;
                                  return refresh(context, canvas);
                              },
                              [&](const ToolEvent::Drag&) {
                                  m_end = p;
                                  if (p != m_start)
                                      m_chordDragged = true;
                                  return refresh(context, canvas);
                              },
                              [&](const ToolEvent::Up&) {
                                  if (!m_chordDragged && p == m_start) {  // a click leaves nothing
                                      m_phase = Phase::idle;
                                      m_finished.reset();
                                      return m_pending.clear();
                                  }
                                  m_end = p;
                                  m_control1 = interpolate(m_start, p, 1.0 / 3.0);
                                  m_control2 = interpolate(m_start, p, 2.0 / 3.0);
                                  m_phase = Phase::chordSet;
                                  return refresh(context, canvas);
                              },
                          },
                          event.value);
    case Phase::chordSet:
        m_control1 = p;
        if (std::holds_alternative<ToolEvent::Up>(event.value))
            m_phase = Phase::firstControlSet;
        return refresh(context, canvas);
    case Phase::firstControlSet:
        m_control2 = p;
        if (std::holds_alternative<ToolEvent::Up>(event.value)) {
            m_finished = shape(context);
            m_phase = Phase::idle;
            return m_pending.clear();
        }
        return refresh(context, canvas);
    }
    return PixelRect::empty;
}

std::optional<PendingShape> CurveTool::takePending()
{
    return std::exchange(m_finished, std::nullopt);
}

PixelRect CurveTool::close(Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    if (m_phase == Phase::idle)
        return PixelRect::empty;
    const PixelRect written = shape(context).commit(canvas, undo);
    m_phase = Phase::idle;
    return m_pending.clear(written);
}

PixelRect CurveTool::cancel()
{
    m_phase = Phase::idle;
    m_finished.reset();
    return m_pending.clear();
}

}  // namespace qv::paint
