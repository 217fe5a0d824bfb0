#pragma once

#include "PaintCore/Tool.h"

namespace qv::paint {

/// Fills the 4-connected region of pixels that have exactly the pressed pixel's colour (alpha included, no
/// tolerance) with the colour of the pressed button. Works in rectangular blocks of equal spans, one fill and
/// one undo record each, with its pending seeds on an explicit stack.
class FloodFillTool final : public Tool {
public:
    FloodFillTool() = default;

    QString name() const override { return QStringLiteral("Fill"); }
    /// The fill happens on down and its rectangle is returned until up.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;

    PixelRect affected;

private:
    PixelRect fill(qint64 x, qint64 y, bool secondaryButton, Canvas& canvas, PaintUndoStack& undo,
                   const ToolContext& context);
};

}  // namespace qv::paint
