#pragma once

#include <optional>

#include "PaintCore/PendingShape.h"
#include "PaintCore/PreviewState.h"
#include "PaintCore/ShapeFill.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// What the line, rectangle, ellipse and gallery shape tools share: press, drag with a live preview, release
/// into a pending shape. They never write pixels nor touch the undo stack.
class DragShapeTool : public Tool {
public:
    /// The gesture in progress and what it left.
    struct DragShape {
        /// Press point; present exactly while a drag is under way.
        std::optional<PixelPoint> origin;
        bool secondaryButton = false;
        /// Some drag reached a point other than the origin since the press.
        bool didDrag = false;
        PreviewState pending;
        /// The shape left by the last release, until taken.
        std::optional<PendingShape> finished;
    };

    /// Set by the document before every event; the line ignores it.
    ShapeFill fill = ShapeFill::outline;

    /// Returns the area whose overlay must be redrawn (the former and the new preview).
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;
    std::optional<ShapePreview> preview() const override { return m_state.pending.preview; }
    std::optional<ShapePreviewColors> previewColors() const override { return m_state.pending.colors; }
    std::optional<PixelPoint> anchor() const override { return m_state.origin; }
    std::optional<PendingShape> takePending() override;

    /// Abandons the gesture and anything not taken; returns the former preview area.
    PixelRect cancel();
    const DragShape& state() const { return m_state; }

    /// Both end pixels inside: (min x, min y, |dx| + 1, |dy| + 1).
    static PixelRect span(PixelPoint origin, PixelPoint point);

protected:
    virtual ShapePreview makePreview(PixelPoint origin, PixelPoint point, qint64 thickness) const = 0;
    virtual ShapePreviewColors makeColors(const ToolContext& context, bool secondaryButton) const;
    virtual std::optional<PendingShape> makePending(PixelPoint origin, PixelPoint point, const ToolContext& context,
                                                    bool secondaryButton) const = 0;

private:
    DragShape m_state;
};

}  // namespace qv::paint
