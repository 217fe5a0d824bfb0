#include "WindowKit/CoordinateSpace.h"

#include <algorithm>

namespace qv::windowkit {
namespace {

QPointF flip(const QPointF& point, qreal primaryHeight)
{
    return {point.x(), primaryHeight - point.y()};
}

QRectF flip(const QRectF& rect, qreal primaryHeight)
{
    const QRectF r = rect.normalized();
    return {rect.x(), primaryHeight - rect.y() - r.height(), r.width(), r.height()};
}

qreal gap(qreal value, qreal low, qreal high)
{
    return std::max({low - value, qreal(0), value - high});
}

}  // namespace

QPointF CoordinateSpace::toAppKit(const QPointF& point, qreal primaryHeight)
{
    return flip(point, primaryHeight);
}

QRectF CoordinateSpace::toAppKit(const QRectF& rect, qreal primaryHeight)
{
    return flip(rect, primaryHeight);
}

QPointF CoordinateSpace::toAccessibility(const QPointF& point, qreal primaryHeight)
{
    return flip(point, primaryHeight);
}

QRectF CoordinateSpace::toAccessibility(const QRectF& rect, qreal primaryHeight)
{
    return flip(rect, primaryHeight);
}

std::optional<qsizetype> CoordinateSpace::screenIndex(const QPointF& mouse, const QList<QRectF>& screens)
{
    if (screens.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRectF r = screens[i].normalized();
        if (mouse.x() >= r.left() && mouse.x() < r.right() && mouse.y() > r.top() && mouse.y() <= r.bottom())
            return i;
    }
    const auto distance = [&mouse](const QRectF& frame) {
        const QRectF r = frame.normalized();
        const qreal dx = gap(mouse.x(), r.left(), r.right());
        const qreal dy = gap(mouse.y(), r.top(), r.bottom());
        return dx * dx + dy * dy;
    };
    qsizetype best = 0;
    qreal bestDistance = distance(screens[0]);
    for (qsizetype i = 1; i < screens.size(); ++i) {
        const qreal d = distance(screens[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace qv::windowkit
