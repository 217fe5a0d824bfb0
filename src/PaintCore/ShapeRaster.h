#pragma once

#include <optional>
#include <span>
#include <vector>

#include "PaintCore/CornerStyle.h"
#include "PaintCore/CoverageShape.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/Vec.h"

namespace qv::paint {

/// Turns shape descriptions into what the painters consume: pixel paths, one-row spans (PixelRects of height 1)
/// and exact polygons for the coverage layer. Pure; draws nothing.
class ShapeRaster final {
public:
    ShapeRaster() = delete;

    /// One vertex of a thick outline: where the two edges meet and how the corner is rounded.
    struct Corner {
        Vec vertex;
        Vec u1;        // unit direction of the incoming edge
        Vec u2;        // unit direction of the outgoing edge
        Vec m1;        // unit normal of the incoming edge, to the outer side of the turn
        Vec m2;        // unit normal of the outgoing edge, to the outer side of the turn
        Vec bisector;  // outward
        double half = 0;
        double halfTurn = 0;
        double radius = 0;  // of the corner's outer edge; `half` for sharp corners
        double shorterEdge = 0;
    };

    /// The 8-connected pixel path of the cubic curve, without immediate repeats.
    static std::vector<PixelPoint> bezier(PixelPoint from, PixelPoint control1, PixelPoint control2, PixelPoint to);
    /// The four corner pixels clockwise from the top left; empty for an empty rectangle.
    static std::vector<PixelPoint> rectangleVertices(const PixelRect& rect);
    /// The pixels of the one-pixel ellipse ring inscribed in `rect`, four per step by quadrant (not a path;
    /// points may repeat).
    static std::vector<PixelPoint> ellipseOutline(const PixelRect& rect);
    /// One span per row that holds a point, from its leftmost to its rightmost point; rows ascending.
    static std::vector<PixelRect> spans(std::span<const PixelPoint> points);
    /// The interior of a polygon with pixel vertices, even-odd, sampled at pixel centres.
    static std::vector<PixelRect> polygonSpans(std::span<const PixelPoint> vertices);
    /// The pixels whose centres lie inside the polygon given in canvas coordinates.
    static std::vector<PixelRect> fillPolygon(std::span<const Vec> polygon);
    /// The thick closed outline as spans of its fragments, in fragment order; overlapping spans are not merged.
    static std::vector<PixelRect> outlineSpans(std::span<const PixelPoint> points, qint64 thickness,
                                               CornerStyle corners);
    /// The same outline as one polygon coverage shape per fragment.
    static std::vector<CoverageShape> outlineCoverageShapes(std::span<const PixelPoint> points, qint64 thickness,
                                                            CornerStyle corners);
    /// The convex fragments whose union is the thick outline: one quadrilateral per edge, then the joins and caps.
    static std::vector<std::vector<Vec>> outlinePolygons(std::span<const PixelPoint> points, qint64 thickness,
                                                         CornerStyle corners);
    /// The fragments of one corner.
    static std::vector<std::vector<Vec>> join(const Corner& corner, bool sharp);
};

}  // namespace qv::paint
