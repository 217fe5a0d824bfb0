#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace qv::windowkit::geometry {

// Qt's own QRectF/QPointF equality is fuzzy; window identity and frame bookkeeping need the exact
// comparison that the window server's numbers allow.

/// Same origin and size, compared exactly (NaN never equals anything).
bool sameRect(const QRectF& a, const QRectF& b);
bool sameSize(const QSizeF& a, const QSizeF& b);
bool sameRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b);
bool sameSize(const std::optional<QSizeF>& a, const std::optional<QSizeF>& b);

/// Minimum x, minimum y, maximum x and maximum y of the normalised rectangles each differ by at most
/// `tolerance`. A difference that is not a number never matches.
bool edgesWithin(const QRectF& a, const QRectF& b, qreal tolerance);

/// Minimum edges inside, maximum edges outside (half-open on both axes), on the normalised rectangle.
bool containsPoint(const QRectF& rect, const QPointF& point);
/// Every edge inside, on the normalised rectangle, as a panel's or a widget's hit test reads it; a rectangle
/// without width or without height holds no point.
bool containsPointInclusive(const QRectF& rect, const QPointF& point);

/// The common part of the normalised rectangles, or nothing unless their interiors meet: rectangles that only
/// share an edge or a corner, and a rectangle without area, give none.
std::optional<QRectF> intersection(const QRectF& a, const QRectF& b);

/// The normalised rectangle moved in by `dx` on the left and on the right and by `dy` at the top and at the bottom;
/// negative amounts enlarge it. A side that would become negative collapses to its centre line: width and height
/// are never negative.
QRectF inset(const QRectF& rect, qreal dx, qreal dy);

/// Area of the intersection over area of the union of the normalised rectangles, within 0 ... 1: 0 when their
/// interiors do not meet or the union has no area (a number that is not finite included).
qreal intersectionOverUnion(const QRectF& a, const QRectF& b);

}  // namespace qv::windowkit::geometry
