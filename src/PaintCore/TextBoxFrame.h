#pragma once

#include <optional>

#include <QPointF>

#include "PaintCore/PixelRect.h"
#include "PaintCore/SelectionHandle.h"

namespace qv::paint {

struct CanvasScale;

/// Geometry of the frame the canvas view draws around the text editor: which part of it a point hits, and
/// the box after moving or resizing it by a drag. Points are view points; rectangles canvas pixels.
class TextBoxFrame final {
public:
    TextBoxFrame() = delete;

    /// Half-width, in points, of the band along the box's edge that moves the box.
    static constexpr double borderBand = 4;

    struct Hit {
        enum class Kind { handle, border };
        Kind kind = Kind::border;
        /// Which handle, for a handle hit.
        SelectionHandle handle = SelectionHandle::topLeft;

        static Hit onHandle(SelectionHandle h) { return {Kind::handle, h}; }
        static Hit onBorder() { return {Kind::border, SelectionHandle::topLeft}; }
        bool operator==(const Hit&) const = default;
    };

    /// A handle wins over the border band; the inside of the box belongs to the editor and gives none.
    static std::optional<Hit> hitTest(QPointF point, const PixelRect& rect, const CanvasScale& scale, QPointF origin);
    /// The box moved by the drag in whole pixels, kept inside `bounds` (pinned to their top-left when larger).
    static PixelRect moved(const PixelRect& rect, QPointF start, QPointF current, const CanvasScale& scale,
                           const PixelRect& bounds);
    /// The box after dragging a handle, clamped to `bounds`; unchanged when nothing would be left.
    static PixelRect resized(const PixelRect& rect, SelectionHandle handle, QPointF start, QPointF current,
                             const CanvasScale& scale, const PixelRect& bounds);
};

}  // namespace qv::paint
