#include "PaintCore/RectangleTool.h"

namespace qv::paint {

ShapePreview RectangleTool::makePreview(PixelPoint origin, PixelPoint point, qint64) const
{
    return {ShapePreview::Rect{span(origin, point), fill}};
}

std::optional<PendingShape> RectangleTool::makePending(PixelPoint origin, PixelPoint point, const ToolContext& context,
                                                       bool secondaryButton) const
{
    return PendingShape::rectangle(span(origin, point), fill, context, secondaryButton);
}

}  // namespace qv::paint
