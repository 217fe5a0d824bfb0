#include "PaintCore/PreviewState.h"

#include <algorithm>

#include "PaintCore/Canvas.h"
#include "PaintCore/ToolContext.h"

namespace qv::paint {

PixelRect PreviewState::area(const std::optional<ShapePreview>& preview, qint64 thickness, const Canvas& canvas)
{
    if (!preview)
        return PixelRect::empty;
    const PixelRect bounds = preview->bounds();
    if (bounds.width < 1 || bounds.height < 1)
        return PixelRect::empty;
    const qint64 grow = std::max<qint64>(thickness, 1);
    return bounds.insetBy(-grow, -grow).clamped(canvas.bounds());
}

ShapePreviewColors PreviewState::shapeColors(ShapeFill fill, const ToolContext& context, bool secondaryButton)
{
    return qv::paint::colors(fill, context.swappedIfSecondary(secondaryButton));
}

PixelRect PreviewState::show(ShapePreview next, ShapePreviewColors nextColors, qint64 thickness, const Canvas& canvas)
{
    const PixelRect former = rect;
    preview = std::move(next);
    colors = nextColors;
    rect = area(preview, thickness, canvas);
    return former.united(rect);
}

PixelRect PreviewState::clear(const PixelRect& written)
{
    const PixelRect result = written.united(rect);
    preview.reset();
    colors.reset();
    rect = PixelRect::empty;
    return result;
}

}  // namespace qv::paint
