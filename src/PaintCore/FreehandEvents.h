#pragma once

#include <optional>

#include <QString>

#include "PaintCore/BrushStroke.h"
#include "PaintCore/ToolEvent.h"

namespace qv::paint {

struct ToolContext;

/// How a freehand tool paints: its size and tip, whether it takes the other well's colour, and the coverage
/// samples of an anti-aliased stroke.
struct FreehandStyle {
    qint64 size = 1;
    BrushTip tip = BrushTip::round;
    bool invertsButton = false;
    std::optional<int> coverageSamples;
};

/// The event handling the pencil, brush and eraser share.
PixelRect handleFreehand(BrushStroke& stroke, const FreehandStyle& style, const ToolEvent& event, Canvas& canvas,
                         PaintUndoStack& undo, const ToolContext& context, const QString& label);

}  // namespace qv::paint
