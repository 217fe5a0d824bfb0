#include "PaintCore/LineTool.h"

#include "PaintCore/ToolContext.h"

namespace qv::paint {

ShapePreview LineTool::makePreview(PixelPoint origin, PixelPoint point, qint64 thickness) const
{
    return {ShapePreview::Line{origin, point, thickness}};
}

ShapePreviewColors LineTool::makeColors(const ToolContext& context, bool secondaryButton) const
{
    return {context.color(secondaryButton), std::nullopt};
}

std::optional<PendingShape> LineTool::makePending(PixelPoint origin, PixelPoint point, const ToolContext& context,
                                                  bool secondaryButton) const
{
    return PendingShape::line(origin, point, context, secondaryButton);
}

}  // namespace qv::paint
