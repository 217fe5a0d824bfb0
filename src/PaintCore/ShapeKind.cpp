#include "PaintCore/ShapeKind.h"

namespace qv::paint {

QString titleKey(ShapeKind kind)
{
    return QStringLiteral("paint.shape.") + rawString(kind);
}

bool usesVertices(ShapeKind kind)
{
    return kind == ShapeKind::roundedRectangle || int(kind) >= int(ShapeKind::triangle);
}

bool isCurved(ShapeKind kind)
{
    switch (kind) {
    case ShapeKind::roundedRectangle:
    case ShapeKind::calloutRounded:
    case ShapeKind::calloutOval:
    case ShapeKind::calloutCloud:
    case ShapeKind::heart:
        return true;
    default:
        return false;
    }
}

bool isAvailable(ShapeKind)
{
    return true;
}

PaintToolKind tool(ShapeKind kind)
{
    switch (kind) {
    case ShapeKind::line:
        return PaintToolKind::line;
    case ShapeKind::curve:
        return PaintToolKind::curve;
    case ShapeKind::ellipse:
        return PaintToolKind::ellipse;
    case ShapeKind::rectangle:
        return PaintToolKind::rectangle;
    case ShapeKind::polygon:
        return PaintToolKind::polygon;
    default:
        return PaintToolKind::shape;
    }
}

std::optional<ShapeKind> shapeKindForTool(PaintToolKind toolKind)
{
    if (toolKind == PaintToolKind::shape)
        return std::nullopt;
    for (const ShapeKind kind : {ShapeKind::line, ShapeKind::curve, ShapeKind::ellipse, ShapeKind::rectangle,
                                 ShapeKind::roundedRectangle, ShapeKind::polygon})
        if (tool(kind) == toolKind)
            return kind;
    return std::nullopt;
}

}  // namespace qv::paint
