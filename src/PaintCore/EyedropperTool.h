#pragma once

#include <optional>

#include "PaintCore/RGBA.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// Reads the colour under the pointer on a press inside the canvas; never changes the canvas or the history.
/// The document passes the picked colour to the well of the button that picked it.
class EyedropperTool final : public Tool {
public:
    EyedropperTool() = default;

    QString name() const override { return QStringLiteral("Eyedropper"); }
    /// Always returns the empty rectangle.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;

    /// The last colour picked; kept until the next press inside the canvas.
    std::optional<RGBA> picked;
};

}  // namespace qv::paint
