#pragma once

#include <optional>
#include <vector>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/ShapeKind.h"

namespace qv::paint {

/// Outlines of the gallery shapes: in unit coordinates for the gallery icons, and fitted into pixel rectangles
/// for the shape tool, the pending shape and the raster. Nothing here draws.
class ShapeGeometry final {
public:
    ShapeGeometry() = delete;

    /// A point of a unit outline: u to the right, v downwards, both within 0 ... 1.
    struct UnitPoint {
        double u = 0;
        double v = 0;
        bool operator==(const UnitPoint&) const = default;
    };

    /// The closed outline of a gallery kind whose bounding box is the unit square; curved kinds are built as for
    /// a 24 × 24 pixel rectangle. Empty for the line, curve, ellipse, rectangle and polygon.
    static std::vector<UnitPoint> unitVertices(ShapeKind kind);
    /// The outline fitted into `rect`, every vertex a pixel inside it. `origin` (where the drag began) places
    /// the right angle of the right triangle. Empty for an empty rectangle or a kind that is no gallery kind.
    static std::vector<PixelPoint> vertices(ShapeKind kind, const PixelRect& rect, std::optional<PixelPoint> origin);
    /// The corner radius of a rounded rectangle of that pixel size: (min − 1) × 0.2, halves away from zero.
    static qint64 roundedCornerRadius(qint64 width, qint64 height);
};

}  // namespace qv::paint
