#include "PaintCore/BrushTool.h"

#include <algorithm>

#include "PaintCore/FreehandEvents.h"
#include "PaintCore/ToolContext.h"

namespace qv::paint {

PixelRect BrushTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    std::optional<int> coverageSamples;
    if (isOn(context.antialiasing) && context.brushTip == BrushTip::round)
        coverageSamples = samples(context.antialiasing);
    const FreehandStyle style{context.effectiveBrushSize(), context.brushTip, false, coverageSamples};
    return handleFreehand(stroke, style, event, canvas, undo, context, name());
}

}  // namespace qv::paint
