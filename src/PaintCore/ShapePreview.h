#pragma once

#include <variant>
#include <vector>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/ShapeFill.h"

namespace qv::paint {

/// The outline a shape tool shows over the canvas while a shape is being built; never part of the canvas.
struct ShapePreview {
    struct Line {
        PixelPoint from;
        PixelPoint to;
        qint64 thickness = 1;
        bool operator==(const Line&) const = default;
    };
    struct Rect {
        PixelRect rect;
        ShapeFill fill = ShapeFill::outline;
        bool operator==(const Rect&) const = default;
    };
    struct Ellipse {
        PixelRect rect;  // bounding box
        ShapeFill fill = ShapeFill::outline;
        bool operator==(const Ellipse&) const = default;
    };
    struct Polyline {
        std::vector<PixelPoint> points;
        ShapeFill fill = ShapeFill::outline;
        bool closed = false;
        bool operator==(const Polyline&) const = default;
    };
    struct Curve {
        PixelPoint from;
        PixelPoint to;
        PixelPoint control1;
        PixelPoint control2;
        qint64 thickness = 1;
        bool operator==(const Curve&) const = default;
    };

    std::variant<Line, Rect, Ellipse, Polyline, Curve> value;

    /// The rectangle, or the bounding rectangle of the points; the thickness is not added.
    PixelRect bounds() const;

    bool operator==(const ShapePreview&) const = default;
};

}  // namespace qv::paint
