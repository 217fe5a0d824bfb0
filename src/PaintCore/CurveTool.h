#pragma once

#include <optional>

#include "PaintCore/PendingShape.h"
#include "PaintCore/PreviewState.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// A cubic curve in three gestures: a drag sets the chord, the next press-drag-release bends it with the first
/// control point, the third with the second, and that release leaves a pending curve. Writes no pixel until
/// the document closes it.
class CurveTool final : public Tool {
public:
    enum class Phase { idle, draggingChord, chordSet, firstControlSet };

    CurveTool() = default;

    QString name() const override { return QStringLiteral("Curve"); }
    /// Returns the overlay area to redraw.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;
    std::optional<ShapePreview> preview() const override { return m_pending.preview; }
    std::optional<ShapePreviewColors> previewColors() const override { return m_pending.colors; }
    std::optional<PendingShape> takePending() override;

    bool isBuilding() const { return m_phase != Phase::idle; }
    Phase phase() const { return m_phase; }
    PixelPoint start() const { return m_start; }
    PixelPoint end() const { return m_end; }
    PixelPoint control1() const { return m_control1; }
    PixelPoint control2() const { return m_control2; }

    /// Paints the curve as it stands (a chord still being dragged is straight) through the undo stack and
    /// returns the written area with the former preview area; nothing when idle.
    PixelRect close(Canvas& canvas, PaintUndoStack& undo, const ToolContext& context);
    /// Abandons the curve; returns the former preview area.
    PixelRect cancel();

    /// The point at fraction f from a to b, each coordinate rounded half away from zero.
    static PixelPoint interpolate(PixelPoint a, PixelPoint b, double f);

    /// Not consulted: a curve is always an outline.
    ShapeFill fill = ShapeFill::outline;

private:
    PixelRect refresh(const ToolContext& context, const Canvas& canvas);
    PendingShape shape(const ToolContext& context) const;

    std::optional<PendingShape> m_finished;
    Phase m_phase = Phase::idle;
    PixelPoint m_start;
    PixelPoint m_end;
    PixelPoint m_control1;
    PixelPoint m_control2;
    bool m_secondaryButton = false;
    bool m_chordDragged = false;
    PreviewState m_pending;
};

}  // namespace qv::paint
