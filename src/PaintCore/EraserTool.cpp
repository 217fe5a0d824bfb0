#include "PaintCore/EraserTool.h"

#include "PaintCore/FreehandEvents.h"
#include "PaintCore/ToolContext.h"

namespace qv::paint {

PixelRect EraserTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    const FreehandStyle style{context.effectiveBrushSize(), context.brushTip, true, std::nullopt};
    return handleFreehand(stroke, style, event, canvas, undo, context, name());
}

}  // namespace qv::paint
