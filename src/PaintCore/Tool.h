#pragma once

#include <optional>

#include <QString>

#include "PaintCore/PendingShape.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/ShapePreview.h"
#include "PaintCore/ShapePreviewColors.h"
#include "PaintCore/ToolEvent.h"

namespace qv::paint {

class Canvas;
class PaintUndoStack;
struct ToolContext;

/// A drawing or shape tool as the paint document drives it, one pointer event at a time on the main thread.
/// A drawing tool records every rectangle in the undo stack under name() before changing it and never commits;
/// the document commits after each release. A shape tool changes no pixel and hands over a PendingShape.
class Tool {
public:
    Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    virtual ~Tool() = default;

    /// The tool's fixed name, also the label of what it records in the undo stack.
    virtual QString name() const = 0;
    /// Applies one event and returns the canvas rectangle it changed (or the stroke so far, or the preview area
    /// of a shape tool); empty when nothing changed.
    virtual PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo,
                             const ToolContext& context) = 0;

    /// The pixels changed by the latest event alone, for tools that know it.
    virtual std::optional<PixelRect> lastEventRegion() const { return std::nullopt; }
    /// The outline to draw over the canvas now; drawn only when previewColors() is present too.
    virtual std::optional<ShapePreview> preview() const { return std::nullopt; }
    virtual std::optional<ShapePreviewColors> previewColors() const { return std::nullopt; }
    /// The fixed point of the shape being dragged, for the Shift constraint.
    virtual std::optional<PixelPoint> anchor() const { return std::nullopt; }
    /// A finished shape, handed over once.
    virtual std::optional<PendingShape> takePending() { return std::nullopt; }
};

}  // namespace qv::paint
