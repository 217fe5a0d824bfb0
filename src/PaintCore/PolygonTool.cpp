#include "PaintCore/PolygonTool.h"

#include <algorithm>

#include "PaintCore/CoverageShape.h"
#include "PaintCore/ShapeRaster.h"
#include "PaintCore/ShapeStroking.h"
#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

PixelRect PolygonTool::refresh(PixelPoint pointer, const ToolContext& context, const Canvas& canvas)
{
    m_pointer = pointer;
    std::vector<PixelPoint> points = m_vertices;
    if (points.empty())
        return m_pending.clear();
    if (points.back() != pointer)
        points.push_back(pointer);
    const qint64 t = std::max<qint64>(context.brushSize, 1);
    return m_pending.show(ShapePreview{ShapePreview::Polyline{std::move(points), fill, false}},
                          PreviewState::shapeColors(fill, context, m_secondaryButton), t, canvas);
}

PixelRect PolygonTool::forget()
{
    m_vertices.clear();
    m_pointer.reset();
    m_wantsClose = false;
    return m_pending.clear();
}

PixelRect PolygonTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack&, const ToolContext& context)
{
    const PixelPoint p{event.x(), event.y()};
    const size_t n = m_vertices.size();
    return std::visit(qv::overloaded{
                          [&](const ToolEvent::Down& e) {
                              m_wantsClose = false;
                              if (n == 0) {
                                  m_secondaryButton = e.secondaryButton;
                                  m_firstSideDragged = false;
                                  m_pending.clear();
                                  m_vertices.push_back(p);
                              } else if (n >= 3 && p == m_vertices.back()) {
                                  m_wantsClose = true;
                              } else {
                                  m_vertices.push_back(p);
                              }
                              return refresh(p, context, canvas);
                          },
                          [&](const ToolEvent::Drag&) {
                              if (n == 0)
                                  return PixelRect::empty;
                              if (n == 1 && p != m_vertices.front())
                                  m_firstSideDragged = true;
                              return refresh(p, context, canvas);
                          },
                          [&](const ToolEvent::Up&) {
                              if (n == 0)
                                  return PixelRect::empty;
                              if (n == 1 && p != m_vertices.front())
                                  m_vertices.push_back(p);  // the first side is set
                              else if (n == 1 && !m_firstSideDragged)
                                  return forget();  // a click without a drag
                              return refresh(p, context, canvas);
                          },
                      },
                      event.value);
}

PixelRect PolygonTool::close(Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    if (m_vertices.size() < 2)
        return forget();
    const QString label = name();
    const ShapePreviewColors colors = PreviewState::shapeColors(fill, context, m_secondaryButton);
    const std::uint64_t seed = textureSeed(PixelPoint::bounding(m_vertices));

    PixelRect written = PixelRect::empty;
    if (m_vertices.size() > 2 && colors.interior) {
        if (isOn(context.antialiasing)) {
            std::vector<Vec> polygon;
            for (const PixelPoint& v : m_vertices)
                polygon.push_back({double(v.x), double(v.y)});
            const CoverageShape shape = CoverageShape::polygon(std::move(polygon));
            written = fillCoverage(std::span(&shape, 1), *colors.interior, samples(context.antialiasing), canvas, undo,
                                   label, context.fillTexture, seed);
        } else {
            const std::vector<PixelRect> spans = ShapeRaster::polygonSpans(m_vertices);
            written = context.fillTexture == ShapeTexture::solid
                          ? fillSpans(spans, *colors.interior, canvas, undo, label)
                          : fillTextured(spans, context.fillTexture, seed, *colors.interior, canvas, undo, label);
        }
    }
    if (colors.border)
        written = written.united(strokeOutline(m_vertices, std::max<qint64>(context.brushSize, 1), context.corners,
                                               *colors.border, canvas, undo, label, context.antialiasing,
                                               context.outlineTexture, seed));
    m_vertices.clear();
    m_pointer.reset();
    m_wantsClose = false;
    return m_pending.clear(written);
}

PixelRect PolygonTool::cancel()
{
    return forget();
}

}  // namespace qv::paint
