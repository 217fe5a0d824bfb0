#include "PaintCore/EyedropperTool.h"

#include "PaintCore/Canvas.h"

namespace qv::paint {

PixelRect EyedropperTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack&, const ToolContext&)
{
    if (const auto* down = std::get_if<ToolEvent::Down>(&event.value))
        if (canvas.bounds().contains(down->x, down->y))
            picked = canvas.pixel(down->x, down->y);
    return PixelRect::empty;
}

}  // namespace qv::paint
