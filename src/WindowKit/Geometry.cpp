#include "WindowKit/Geometry.h"

#include <cmath>

namespace qv::windowkit::geometry {

bool sameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

bool sameSize(const QSizeF& a, const QSizeF& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

bool sameRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameRect(*a, *b);
}

bool sameSize(const std::optional<QSizeF>& a, const std::optional<QSizeF>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameSize(*a, *b);
}

bool edgesWithin(const QRectF& a, const QRectF& b, qreal tolerance)
{
    const QRectF x = a.normalized();
    const QRectF y = b.normalized();
    const auto close = [tolerance](qreal p, qreal q) { return std::abs(p - q) <= tolerance; };
    return close(x.left(), y.left()) && close(x.top(), y.top()) && close(x.right(), y.right())
           && close(x.bottom(), y.bottom());
}

bool containsPoint(const QRectF& rect, const QPointF& point)
{
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

}  // namespace qv::windowkit::geometry
