#pragma once

#include "PaintCore/BrushStroke.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// A brush that paints with the other well's colour: the secondary colour on the primary button and the
/// primary colour on the secondary button. There is no transparency erase.
class EraserTool final : public Tool {
public:
    EraserTool() = default;

    QString name() const override { return QStringLiteral("Eraser"); }
    /// down stamps the first point and returns it; drag and up return the whole stroke so far; up ends it.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;
    std::optional<PixelRect> lastEventRegion() const override { return stroke.lastEvent; }

    BrushStroke stroke;
};

}  // namespace qv::paint
