#pragma once

#include "PaintCore/BrushStroke.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// Hard-edged freehand drawing with the pencil's own size and tip (a size of 0 or less stamps one pixel).
class PencilTool final : public Tool {
public:
    PencilTool() = default;

    QString name() const override { return QStringLiteral("Pencil"); }
    /// down stamps the first point and returns it; drag and up return the whole stroke so far; up ends it.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;
    std::optional<PixelRect> lastEventRegion() const override { return stroke.lastEvent; }

    BrushStroke stroke;
};

}  // namespace qv::paint
