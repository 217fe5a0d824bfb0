#pragma once

#include <vector>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"

namespace qv::paint {

struct FloatingTransform;

/// What the user marked: a rectangle, or a free-form outline whose vertices are pixel corners (pixel (c, r)
/// spans c ... c + 1 and r ... r + 1) in drawing order, closed from the last point back to the first.
/// A rectangular and a free-form shape are never equal; free-form shapes compare point by point.
class SelectionShape final {
public:
    enum class Kind { rectangular, freeform };

    SelectionShape() = default;
    static SelectionShape rectangular(const PixelRect& rect);
    static SelectionShape freeform(std::vector<PixelPoint> points);

    Kind kind() const { return m_kind; }
    bool isFreeform() const { return m_kind == Kind::freeform; }
    /// The rectangle of a rectangular shape; empty for a free-form one.
    const PixelRect& rect() const { return m_rect; }
    /// The vertices of a free-form shape; none for a rectangular one.
    const std::vector<PixelPoint>& points() const { return m_points; }

    /// The rectangle itself, or from the smallest to the largest corner coordinates of the points (no + 1:
    /// they are corners); `PixelRect::empty` for no points.
    PixelRect boundingBox() const;
    SelectionShape translated(qint64 dx, qint64 dy) const;
    /// Maps `from` onto `to`: a rectangle becomes `to`; points scale with integer arithmetic truncated toward
    /// zero. Points stay as they are when `from` is empty.
    SelectionShape scaled(const PixelRect& from, const PixelRect& to) const;
    /// The shape after the floating pixels within `in` were rotated or flipped, keeping their top-left corner.
    SelectionShape transformed(const FloatingTransform& transform, const PixelRect& in) const;

    bool operator==(const SelectionShape&) const = default;

private:
    Kind m_kind = Kind::rectangular;
    PixelRect m_rect;
    std::vector<PixelPoint> m_points;
};

}  // namespace qv::paint
