#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QString>

#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/TextBox.h"

namespace qv::paint {

class Canvas;
class PaintUndoStack;
class TextRenderer;

/// Rasterises a finished text box into the canvas as one undoable change.
class TextTool final {
public:
    TextTool() = delete;

    static QString undoLabel() { return QStringLiteral("Text"); }

    /// Draws the box's text in `color` over the part of the box inside the canvas, recording that part under
    /// undoLabel() first, and returns it. With a transparent background pixels no glyph touched keep their
    /// exact values, and text that changes nothing records and returns nothing; otherwise the whole part is
    /// first filled with `background`, alpha included. Empty when the box is empty or off the canvas or the
    /// renderer fails.
    static PixelRect rasterize(const TextBox& box, Canvas& canvas, PaintUndoStack& undo, RGBA color, RGBA background,
                               const TextRenderer& renderer);

private:
    /// The canvas pixels of the clip, premultiplied.
    static std::vector<std::uint8_t> seed(const Canvas& canvas, const PixelRect& clip);
    static bool differs(std::span<const std::uint8_t> context, std::span<const std::uint8_t> seed);
    /// Un-premultiplies the context into the canvas, skipping pixels equal to the seed's when there is one.
    static void write(std::span<const std::uint8_t> context, const PixelRect& clip, std::span<const std::uint8_t> seed,
                      Canvas& canvas);
};

}  // namespace qv::paint
