#pragma once

#include <variant>
#include <vector>

#include "PaintCore/PixelRect.h"
#include "PaintCore/Vec.h"

namespace qv::paint {

/// A shape in continuous canvas coordinates that reports, for any horizontal line, the x-intervals it covers.
/// Callers place shapes on pixel centres (integer position + 0.5).
struct CoverageShape {
    struct Disc {
        Vec center;
        double radius = 0;
    };
    /// Every point within `radius` of the segment from `from` to `to`.
    struct Capsule {
        Vec from;
        Vec to;
        double radius = 0;
    };
    /// Vertices in order, the last joined to the first; inside by the even-odd rule.
    struct Polygon {
        std::vector<Vec> vertices;
    };
    /// Axis-aligned, half-axes rx and ry.
    struct Ellipse {
        Vec center;
        double rx = 0;
        double ry = 0;
    };
    /// The outer axis-aligned ellipse minus the inner one, both on `center`.
    struct Ring {
        Vec center;
        double outerRX = 0;
        double outerRY = 0;
        double innerRX = 0;
        double innerRY = 0;
    };

    struct Bounds {
        double minX = 0;
        double minY = 0;
        double maxX = 0;
        double maxY = 0;
    };
    /// A half-open covered span [left, right) of one horizontal line.
    struct Interval {
        double left = 0;
        double right = 0;
    };

    std::variant<Disc, Capsule, Polygon, Ellipse, Ring> value;

    static CoverageShape disc(Vec center, double radius) { return {Disc{center, radius}}; }
    static CoverageShape capsule(Vec from, Vec to, double radius) { return {Capsule{from, to, radius}}; }
    static CoverageShape polygon(std::vector<Vec> vertices) { return {Polygon{std::move(vertices)}}; }
    static CoverageShape ellipse(Vec center, double rx, double ry) { return {Ellipse{center, rx, ry}}; }
    static CoverageShape ring(Vec center, double outerRX, double outerRY, double innerRX, double innerRY)
    {
        return {Ring{center, outerRX, outerRY, innerRX, innerRY}};
    }

    Bounds bounds() const;
    /// The whole pixels the bounds touch; empty for bounds that are no numbers.
    PixelRect pixelBounds() const;
    /// Appends, left to right, the intervals covered on the line at height y. `crossings` is scratch storage
    /// reused between calls.
    void appendIntervals(double y, std::vector<Interval>& into, std::vector<double>& crossings) const;
};

}  // namespace qv::paint
