#pragma once

#include <optional>

#include "PaintCore/PixelRect.h"
#include "PaintCore/ShapeFill.h"
#include "PaintCore/ShapePreview.h"
#include "PaintCore/ShapePreviewColors.h"

namespace qv::paint {

class Canvas;
struct ToolContext;

/// The overlay a shape tool shows while a shape is being built, and the canvas area it covers.
struct PreviewState {
    std::optional<ShapePreview> preview;
    std::optional<ShapePreviewColors> colors;
    /// PixelRect::empty when there is no preview.
    PixelRect rect;

    /// The canvas area an overlay covers: its bounds grown by max(thickness, 1) and clipped to the canvas;
    /// empty when there is no preview or its bounds are empty.
    static PixelRect area(const std::optional<ShapePreview>& preview, qint64 thickness, const Canvas& canvas);
    /// Border in the pressing button's colour unless the fill is interior only, interior in the other colour
    /// unless the fill is the outline.
    static ShapePreviewColors shapeColors(ShapeFill fill, const ToolContext& context, bool secondaryButton);

    /// Shows another overlay and returns the union of the former and the new area.
    PixelRect show(ShapePreview next, ShapePreviewColors nextColors, qint64 thickness, const Canvas& canvas);
    /// Drops the overlay and returns `written` united with the area it covered.
    PixelRect clear(const PixelRect& written = PixelRect::empty);
};

}  // namespace qv::paint
