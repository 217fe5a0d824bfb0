#include "PaintCore/DisplayScale.h"

#include <cmath>

#include "PaintCore/CanvasScale.h"

namespace qv::paint {

namespace {
constexpr double smoothingThreshold = 0.999999;
}

QPointF DisplayScale::aligned(QPointF point, double backingScale)
{
    if (!(backingScale > 0) || !std::isfinite(backingScale))
        return point;
    return {std::round(point.x() * backingScale) / backingScale, std::round(point.y() * backingScale) / backingScale};
}

double DisplayScale::devicePixelsPerImagePixel(const CanvasScale& scale, std::optional<double> contextScale)
{
    double c = contextScale.value_or(scale.backingScale);
    if (!(c > 0))
        c = 0;
    return scale.pointsPerPixel() * c;
}

bool DisplayScale::smoothsImage(const CanvasScale& scale, std::optional<double> contextScale)
{
    // A context that maps to no device pixels (d = 0) draws nothing worth smoothing.
    const double d = devicePixelsPerImagePixel(scale, contextScale);
    return d > 0 && d < smoothingThreshold;
}

qint64 DisplayScale::smoothingMargin(const CanvasScale& scale, std::optional<double> contextScale)
{
    const double d = devicePixelsPerImagePixel(scale, contextScale);
    if (!(d > 0 && d < smoothingThreshold))
        return 0;
    return qint64(std::ceil(1 / d)) + 1;
}

}  // namespace qv::paint
