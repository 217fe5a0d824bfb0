#include "WindowKit/Geometry.h"

#include <algorithm>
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

bool containsPointInclusive(const QRectF& rect, const QPointF& point)
{
    const QRectF r = rect.normalized();
    if (r.width() == 0 || r.height() == 0)
        return false;
    return point.x() >= r.left() && point.x() <= r.right() && point.y() >= r.top() && point.y() <= r.bottom();
}

namespace {

bool edgesAreNumbers(const QRectF& r)
{
    return !std::isnan(r.left()) && !std::isnan(r.right()) && !std::isnan(r.top()) && !std::isnan(r.bottom());
}

}  // namespace

std::optional<QRectF> intersection(const QRectF& a, const QRectF& b)
{
    const QRectF x = a.normalized();
    const QRectF y = b.normalized();
    // std::max and std::min pass a NaN through or drop it depending on the order of their arguments.
    if (!edgesAreNumbers(x) || !edgesAreNumbers(y))
        return std::nullopt;
    const qreal left = std::max(x.left(), y.left());
    const qreal top = std::max(x.top(), y.top());
    const qreal right = std::min(x.right(), y.right());
    const qreal bottom = std::min(x.bottom(), y.bottom());
    // Strict, so that a shared edge is no intersection.
    if (!(left < right && top < bottom))
        return std::nullopt;
    return QRectF(left, top, right - left, bottom - top);
}

QRectF inset(const QRectF& rect, qreal dx, qreal dy)
{
    const QRectF r = rect.normalized();
    qreal x = r.x() + dx;
    qreal y = r.y() + dy;
    qreal width = r.width() - 2 * dx;
    qreal height = r.height() - 2 * dy;
    if (width < 0) {
        x = r.x() + r.width() * 0.5;
        width = 0;
    }
    if (height < 0) {
        y = r.y() + r.height() * 0.5;
        height = 0;
    }
    return QRectF(x, y, width, height);
}

qreal intersectionOverUnion(const QRectF& a, const QRectF& b)
{
    const auto common = intersection(a, b);
    if (!common)
        return 0;
    const QRectF x = a.normalized();
    const QRectF y = b.normalized();
    // Edges far from the origin round: a difference of two edges can come out larger than either side, so the
    // common part is held within both before the areas are compared.
    const qreal width = std::min({common->width(), x.width(), y.width()});
    const qreal height = std::min({common->height(), x.height(), y.height()});
    const qreal shared = width * height;
    const qreal all = x.width() * x.height() + y.width() * y.height() - shared;
    const qreal ratio = shared / all;
    return all > 0 && std::isfinite(ratio) ? std::min(ratio, qreal(1)) : 0;
}

}  // namespace qv::windowkit::geometry
