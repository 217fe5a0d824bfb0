#include "PaintCore/EllipseTool.h"

namespace qv::paint {

ShapePreview EllipseTool::makePreview(PixelPoint origin, PixelPoint point, qint64) const
{
    return {ShapePreview::Ellipse{span(origin, point), fill}};
}

std::optional<PendingShape> EllipseTool::makePending(PixelPoint origin, PixelPoint point, const ToolContext& context,
                                                     bool secondaryButton) const
{
    return PendingShape::ellipse(span(origin, point), fill, context, secondaryButton);
}

}  // namespace qv::paint
