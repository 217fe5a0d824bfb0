#include "Snap/SnapScreens.h"

#include "WindowKit/Geometry.h"

namespace qv::snap::SnapScreens {

QRectF screenFor(const QRectF& frame, const QList<QRectF>& usable)
{
    const QPointF centre = frame.center();
    for (const QRectF& screen : usable)
        if (windowkit::geometry::containsPoint(screen, centre))
            return screen;
    return usable.isEmpty() ? QRectF() : usable.first();
}

}  // namespace qv::snap::SnapScreens
