#include "PaintCore/ToolContext.h"

#include <algorithm>
#include <utility>

namespace qv::paint {

ToolContext::ToolContext(RGBA primary, RGBA secondary, qint64 brushSize, CornerStyle corners,
                         AntialiasLevel antialiasing, ShapeTexture outlineTexture, ShapeTexture fillTexture,
                         BrushTip brushTip)
    : primary(primary), secondary(secondary), brushSize(brushSize), corners(corners), antialiasing(antialiasing),
      outlineTexture(outlineTexture), fillTexture(fillTexture), brushTip(brushTip)
{
}

ToolContext ToolContext::swappedIfSecondary(bool secondaryButton) const
{
    ToolContext copy = *this;
    if (secondaryButton)
        std::swap(copy.primary, copy.secondary);
    return copy;
}

qint64 ToolContext::effectiveBrushSize() const
{
    return std::max<qint64>(1, brushSize);
}

qint64 ToolContext::thickness(PaintToolKind kind) const
{
    return kind == PaintToolKind::pencil ? pencilSize : brushSize;
}

void ToolContext::setThickness(qint64 value, PaintToolKind kind)
{
    if (kind == PaintToolKind::pencil)
        pencilSize = std::clamp(value, pencilSizeMin, pencilSizeMax);
    else
        brushSize = value;
}

BrushTip ToolContext::tip(PaintToolKind kind) const
{
    return kind == PaintToolKind::pencil ? pencilTip : brushTip;
}

void ToolContext::setTip(BrushTip tip, PaintToolKind kind)
{
    if (kind == PaintToolKind::pencil)
        pencilTip = tip;
    else
        brushTip = tip;
}

}  // namespace qv::paint
