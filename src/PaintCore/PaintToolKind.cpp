#include "PaintCore/PaintToolKind.h"

namespace qv::paint {

QString labelKey(PaintToolKind kind)
{
    return QStringLiteral("paint.tool.") + rawString(kind);
}

std::optional<QString> symbolName(PaintToolKind kind)
{
    switch (kind) {
    case PaintToolKind::freeSelect:
        return QStringLiteral("lasso");
    case PaintToolKind::rectSelect:
        return QStringLiteral("rectangle.dashed");
    case PaintToolKind::eraser:
        return QStringLiteral("eraser");
    case PaintToolKind::fill:
        return std::nullopt;
    case PaintToolKind::eyedropper:
        return QStringLiteral("eyedropper");
    case PaintToolKind::magnifier:
        return QStringLiteral("magnifyingglass");
    case PaintToolKind::pencil:
        return QStringLiteral("pencil");
    case PaintToolKind::brush:
        return QStringLiteral("paintbrush.pointed");
    case PaintToolKind::text:
        return QStringLiteral("textformat");
    case PaintToolKind::line:
        return QStringLiteral("line.diagonal");
    case PaintToolKind::curve:
        return QStringLiteral("point.topleft.down.to.point.bottomright.curvepath");
    case PaintToolKind::rectangle:
        return QStringLiteral("rectangle");
    case PaintToolKind::ellipse:
        return QStringLiteral("oval");
    case PaintToolKind::polygon:
        return QStringLiteral("pentagon");
    case PaintToolKind::airbrush:
        return QStringLiteral("aqi.medium");
    case PaintToolKind::shape:
        return QStringLiteral("star");
    case PaintToolKind::texturedBrush:
        return QStringLiteral("paintbrush");
    }
    return std::nullopt;
}

bool isSelection(PaintToolKind kind)
{
    return kind == PaintToolKind::freeSelect || kind == PaintToolKind::rectSelect;
}

bool usesThickness(PaintToolKind kind)
{
    switch (kind) {
    case PaintToolKind::eraser:
    case PaintToolKind::pencil:
    case PaintToolKind::brush:
    case PaintToolKind::line:
    case PaintToolKind::curve:
    case PaintToolKind::rectangle:
    case PaintToolKind::ellipse:
    case PaintToolKind::polygon:
    case PaintToolKind::airbrush:
    case PaintToolKind::shape:
    case PaintToolKind::texturedBrush:
        return true;
    default:
        return false;
    }
}

bool usesFill(PaintToolKind kind)
{
    return kind == PaintToolKind::rectangle || kind == PaintToolKind::ellipse || kind == PaintToolKind::polygon
           || kind == PaintToolKind::shape;
}

bool drawsOnCanvas(PaintToolKind kind)
{
    return !isSelection(kind) && kind != PaintToolKind::magnifier && kind != PaintToolKind::text;
}

bool drawsShape(PaintToolKind kind)
{
    switch (kind) {
    case PaintToolKind::line:
    case PaintToolKind::curve:
    case PaintToolKind::rectangle:
    case PaintToolKind::ellipse:
    case PaintToolKind::polygon:
    case PaintToolKind::shape:
        return true;
    default:
        return false;
    }
}

}  // namespace qv::paint
