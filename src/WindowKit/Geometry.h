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

}  // namespace qv::windowkit::geometry
