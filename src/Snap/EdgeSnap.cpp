#include "Snap/EdgeSnap.h"

#include <algorithm>

namespace qv::snap::EdgeSnap {

std::optional<EdgeTarget> target(const QPointF& point, const QRectF& rect, double band)
{
    const QRectF screen = rect.normalized();
    const double dl = point.x() - screen.left();
    const double dr = screen.right() - point.x();
    const double dt = point.y() - screen.top();
    const double db = screen.bottom() - point.y();
    const bool nearSide = std::min(dl, dr) < band;
    const bool nearTop = dt < band;
    const bool nearBottom = db < band;
    const bool nearLeft = dl < band;
    const bool nearRight = dr < band;
    if (nearTop && nearSide)
        return nearLeft ? EdgeTarget::topLeft : EdgeTarget::topRight;
    if (nearBottom) {
        if (nearLeft)
            return EdgeTarget::bottomLeft;
        if (nearRight)
            return EdgeTarget::bottomRight;
        return nearTop ? EdgeTarget::top : EdgeTarget::bottom;
    }
    if (nearSide)
        return nearLeft ? EdgeTarget::left : EdgeTarget::right;
    if (nearTop)
        return EdgeTarget::top;
    return std::nullopt;
}

}  // namespace qv::snap::EdgeSnap
