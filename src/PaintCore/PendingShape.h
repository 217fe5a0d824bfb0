#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/ShapeFill.h"
#include "PaintCore/ShapeKind.h"
#include "PaintCore/ToolContext.h"

namespace qv::paint {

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
    static std::optional<PendingShape> shape(ShapeKind kind, const PixelRect& rect, PixelPoint origin,
                                             ShapeFill fill, const ToolContext& context, bool secondaryButton);

    bool operator==(const PendingShape&) const = default;
};

} // namespace qv::paint
