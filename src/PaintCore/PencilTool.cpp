#include "PaintCore/PencilTool.h"

#include "PaintCore/FreehandEvents.h"
#include "PaintCore/ToolContext.h"

namespace qv::paint {

PixelRect PencilTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context)
{
    const FreehandStyle style{context.pencilSize, context.pencilTip, false, std::nullopt};
    return handleFreehand(stroke, style, event, canvas, undo, context, name());
}

}  // namespace qv::paint
