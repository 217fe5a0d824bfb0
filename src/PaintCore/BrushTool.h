#pragma once

#include "PaintCore/BrushStroke.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// Freehand drawing with the brush size and tip; anti-aliased when a smoothing level and the round tip are chosen.
class BrushTool final : public Tool {
public:
    BrushTool() = default;

    QString name() const override { return QStringLiteral("Brush"); }
    /// down stamps the first point and returns it; drag and up return the whole stroke so far; up ends it.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;
    std::optional<PixelRect> lastEventRegion() const override { return stroke.lastEvent; }

    BrushStroke stroke;
};

}  // namespace qv::paint
