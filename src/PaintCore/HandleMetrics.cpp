#include "PaintCore/HandleMetrics.h"

#include <algorithm>

#include <QRectF>

#include "PaintCore/CanvasScale.h"
#include "PaintCore/Saturating.h"

namespace qv::paint {

namespace {
// Movements beyond this many pixels mean nothing on any image; the bound keeps later sums from overflowing.
constexpr qint64 movementLimit = qint64(1) << 40;
}  // namespace

PixelDelta HandleMetrics::pixelDelta(QPointF from, QPointF to, const CanvasScale& scale)
{
    const double p = scale.pointsPerPixel();
    return {std::clamp(roundedInt((to.x() - from.x()) / p), -movementLimit, movementLimit),
            std::clamp(roundedInt((to.y() - from.y()) / p), -movementLimit, movementLimit)};
}

QRectF HandleMetrics::square(QPointF centre)
{
    return {centre.x() - size / 2, centre.y() - size / 2, size, size};
}

bool HandleMetrics::hits(QPointF point, QPointF centre)
{
    const double reach = size / 2 + hitSlop;
    return point.x() >= centre.x() - reach && point.x() < centre.x() + reach && point.y() >= centre.y() - reach
           && point.y() < centre.y() + reach;
}

}  // namespace qv::paint
