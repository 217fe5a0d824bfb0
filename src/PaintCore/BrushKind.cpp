#include "PaintCore/BrushKind.h"

namespace qv::paint {

QString titleKey(BrushKind kind)
{
    return QStringLiteral("paint.brush.") + rawString(kind);
}

PaintToolKind tool(BrushKind kind)
{
    switch (kind) {
    case BrushKind::brush:
        return PaintToolKind::brush;
    case BrushKind::airbrush:
        return PaintToolKind::airbrush;
    default:
        return PaintToolKind::texturedBrush;
    }
}

bool isTextured(BrushKind kind)
{
    return kind != BrushKind::brush && kind != BrushKind::airbrush;
}

bool isAvailable(BrushKind)
{
    return true;
}

std::optional<BrushKind> brushKindForTool(PaintToolKind tool)
{
    if (tool == PaintToolKind::brush)
        return BrushKind::brush;
    if (tool == PaintToolKind::airbrush)
        return BrushKind::airbrush;
    return std::nullopt;
}

}  // namespace qv::paint
