#pragma once

#include <optional>
#include <vector>

#include "PaintCore/PreviewState.h"
#include "PaintCore/ShapeFill.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// A polygon of any number of vertices: a drag sets the first side, every later press adds a vertex. Closed by
/// pressing the last vertex again (wantsClose), by a double press or by the document, and then painted straight
/// into the canvas; it never leaves a pending shape.
class PolygonTool final : public Tool {
public:
    PolygonTool() = default;

    QString name() const override { return QStringLiteral("Polygon"); }
    /// Returns the overlay area to redraw; writes no pixel.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;
    std::optional<ShapePreview> preview() const override { return m_pending.preview; }
    std::optional<ShapePreviewColors> previewColors() const override { return m_pending.colors; }

    const std::vector<PixelPoint>& vertices() const { return m_vertices; }
    /// The latest press hit the last vertex again: the document closes the polygon after the release.
    bool wantsClose() const { return m_wantsClose; }

    /// Paints the polygon (fill with three vertices or more, then the outline) under "Polygon" and forgets it;
    /// returns the written area with the former preview area.
    PixelRect close(Canvas& canvas, PaintUndoStack& undo, const ToolContext& context);
    /// Forgets the polygon; returns the former preview area.
    PixelRect cancel();

    /// Set by the document before every event.
    ShapeFill fill = ShapeFill::outline;

private:
    PixelRect refresh(PixelPoint pointer, const ToolContext& context, const Canvas& canvas);
    PixelRect forget();

    std::vector<PixelPoint> m_vertices;
    std::optional<PixelPoint> m_pointer;
    bool m_secondaryButton = false;
    bool m_firstSideDragged = false;
    PreviewState m_pending;
    bool m_wantsClose = false;
};

}  // namespace qv::paint
