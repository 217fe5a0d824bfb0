#include "PaintCore/PolygonShapeTool.h"

#include "PaintCore/ShapeGeometry.h"

namespace qv::paint {

PolygonShapeTool::PolygonShapeTool(ShapeKind kind)
{
    setKind(kind);
}

bool PolygonShapeTool::setKind(ShapeKind kind)
{
    if (!usesVertices(kind))
        return false;
    m_kind = kind;
    return true;
}

ShapePreview PolygonShapeTool::makePreview(PixelPoint origin, PixelPoint point, qint64) const
{
    return {ShapePreview::Polyline{ShapeGeometry::vertices(m_kind, span(origin, point), origin), fill, true}};
}

std::optional<PendingShape> PolygonShapeTool::makePending(PixelPoint origin, PixelPoint point,
                                                          const ToolContext& context, bool secondaryButton) const
{
    return PendingShape::shape(m_kind, span(origin, point), origin, fill, context, secondaryButton);
}

}  // namespace qv::paint
