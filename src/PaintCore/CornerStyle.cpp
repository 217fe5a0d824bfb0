#include "PaintCore/CornerStyle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::paint {

QString titleKey(CornerStyle style)
{
    return QStringLiteral("paint.corners.") + rawString(style);
}

std::optional<double> outerRadius(CornerStyle style, qint64 thickness)
{
    const double t = double(std::max<qint64>(thickness, 1));
    switch (style) {
    case CornerStyle::sharp:
        return std::nullopt;
    case CornerStyle::roundedLight:
        return 0.5 * t;
    case CornerStyle::roundedMedium:
        return t;
    case CornerStyle::roundedStrong:
        return 2 * t;
    }
    return std::nullopt;
}

double centerlineRadius(CornerStyle style, PixelPoint previous, PixelPoint vertex, PixelPoint next, qint64 thickness)
{
    const auto rounding = outerRadius(style, thickness);
    if (!rounding)
        return 0;
    const double r = *rounding;
    if (thickness <= 1)
        return 0;
    const double ux = double(vertex.x - previous.x), uy = double(vertex.y - previous.y);
    const double wx = double(next.x - vertex.x), wy = double(next.y - vertex.y);
    const double uu = ux * ux + uy * uy, ww = wx * wx + wy * wy;
    if (uu <= 0 || ww <= 0)
        return 0;
    const double lu = std::sqrt(uu), lw = std::sqrt(ww);
    const double dot = std::clamp((ux / lu) * (wx / lw) + (uy / lu) * (wy / lw), -1.0, 1.0);
    const double theta = std::acos(dot);
    if (!(theta > 1e-6 && theta < std::numbers::pi - 1e-6))
        return 0;
    const double h = double(thickness) / 2;
    const double tau = std::tan(theta / 2);
    const double limit = tau > 0 ? h + 0.5 * std::min(lu, lw) / tau : r;
    return std::max(std::min(limit, r), h) - h;
}

}  // namespace qv::paint
