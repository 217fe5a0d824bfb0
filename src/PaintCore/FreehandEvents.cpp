#include "PaintCore/FreehandEvents.h"

#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

PixelRect handleFreehand(BrushStroke& stroke, const FreehandStyle& style, const ToolEvent& event, Canvas& canvas,
                         PaintUndoStack& undo, const ToolContext& context, const QString& label)
{
    return std::visit(qv::overloaded{
                          [&](const ToolEvent::Down& e) {
                              const RGBA color = context.color(e.secondaryButton != style.invertsButton);
                              return stroke.begin({e.x, e.y}, color, style.tip, style.size, style.coverageSamples,
                                                  canvas, undo, label);
                          },
                          [&](const ToolEvent::Drag& e) {
                              return stroke.extend({e.x, e.y}, canvas, undo, style.size, label);
                          },
                          [&](const ToolEvent::Up& e) {
                              const PixelRect r = stroke.extend({e.x, e.y}, canvas, undo, style.size, label);
                              stroke.reset();
                              return r;
                          },
                      },
                      event.value);
}

}  // namespace qv::paint
