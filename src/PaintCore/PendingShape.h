#pragma once

#include <optional>
#include <vector>

#include <QPointF>
#include <QString>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/SelectionHandle.h"
#include "PaintCore/ShapeFill.h"
#include "PaintCore/ShapeKind.h"
#include "PaintCore/ShapePreview.h"
#include "PaintCore/ShapePreviewColors.h"
#include "PaintCore/ToolContext.h"

namespace qv::paint {

class Canvas;
class PaintUndoStack;
struct CanvasScale;

/// A finished shape that stays editable until the document paints it into the canvas.
struct PendingShape {
    /// What is drawn: a gallery shape (with its ShapeKind), a line, a curve, a rectangle or an ellipse.
    struct Kind {
        enum class Tag { shape, line, curve, rectangle, ellipse };
        Tag tag = Tag::line;
        /// Meaningful for Tag::shape only.
        ShapeKind shapeKind = ShapeKind::roundedRectangle;

        static Kind shape(ShapeKind kind) { return {Tag::shape, kind}; }
        static Kind line() { return {Tag::line}; }
        static Kind curve() { return {Tag::curve}; }
        static Kind rectangle() { return {Tag::rectangle}; }
        static Kind ellipse() { return {Tag::ellipse}; }

        /// The undo label: "Line", "Curve", "Rectangle", "Ellipse", or "Shape" for every gallery kind.
        QString label() const;

        bool operator==(const Kind& other) const
        {
            return tag == other.tag && (tag != Tag::shape || shapeKind == other.shapeKind);
        }
    };

    Kind kind;
    /// Drawn with the secondary button: the colours swap when painted.
    bool secondaryButton = false;
    ShapeFill fill = ShapeFill::outline;
    ToolContext context;
    /// Bounding rectangle in canvas pixels, edge pixels included.
    PixelRect rect;
    /// line: [start, end]; curve: [start, end, control1, control2]; rectangle, ellipse: none; shape: the corner of
    /// rect nearest to where the drag began.
    std::vector<PixelPoint> points;

    /// Lines and curves have no interior: always `outline` for them.
    ShapeFill effectiveFill() const;
    /// max(brushSize, 1).
    qint64 thickness() const;

    static PendingShape line(PixelPoint from, PixelPoint to, const ToolContext& context, bool secondaryButton);
    static PendingShape curve(PixelPoint from, PixelPoint to, PixelPoint control1, PixelPoint control2,
                              const ToolContext& context, bool secondaryButton);
    static PendingShape rectangle(const PixelRect& rect, ShapeFill fill, const ToolContext& context,
                                  bool secondaryButton);
    static PendingShape ellipse(const PixelRect& rect, ShapeFill fill, const ToolContext& context,
                                bool secondaryButton);
    /// Gallery kinds only (rounded rectangle, triangle ... lightning); nothing for any other kind.
    static std::optional<PendingShape> shape(ShapeKind kind, const PixelRect& rect, PixelPoint origin, ShapeFill fill,
                                             const ToolContext& context, bool secondaryButton);

    /// What a press on the shape grabs: one of the eight resize handles, or the body (to move it).
    struct Hit {
        enum class Tag { handle, body };
        Tag tag = Tag::body;
        /// Meaningful for Tag::handle only.
        SelectionHandle handle = SelectionHandle::topLeft;

        static Hit body() { return {Tag::body}; }
        static Hit onHandle(SelectionHandle handle) { return {Tag::handle, handle}; }

        bool operator==(const Hit& other) const
        {
            return tag == other.tag && (tag != Tag::handle || handle == other.handle);
        }
    };

    /// View points around the shape in which a press still grabs the body.
    static constexpr double bodyBand = 4;

    /// The overlay the canvas view draws; nothing for a value without the points its kind needs.
    std::optional<ShapePreview> preview() const;
    /// Border and interior colour, swapped for the secondary button; commit() paints with the same pair.
    ShapePreviewColors previewColors() const;
    /// rect grown by the thickness on every side; PixelRect::empty for an empty rect.
    PixelRect repaintRect() const;
    /// A handle, else the body (the grown bounding rectangle plus bodyBand), else nothing.
    std::optional<Hit> hitTest(QPointF point, const CanvasScale& scale, QPointF origin) const;

    // Editing returns a new value. Callers derive every intermediate shape of a drag from the shape as it was at
    // the press, so rounding never accumulates.
    PendingShape moved(qint64 dx, qint64 dy) const;
    PendingShape moved(QPointF pressPoint, QPointF currentPoint, const CanvasScale& scale) const;
    /// Points keep their relative place; a rectangle under 1 × 1 leaves the shape unchanged.
    PendingShape resized(const PixelRect& to) const;
    PendingShape resized(SelectionHandle handle, QPointF pressPoint, QPointF currentPoint,
                         const CanvasScale& scale) const;

    /// Paints the shape, interior first, under the kind's label, and returns the changed rectangle. Textures take
    /// their seed from rect, so the same shape in the same place always gets the same grain. The caller closes
    /// the undo step.
    PixelRect commit(Canvas& canvas, PaintUndoStack& undo) const;

    bool operator==(const PendingShape&) const = default;
};

}  // namespace qv::paint
