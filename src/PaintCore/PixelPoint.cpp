#include "PaintCore/PixelPoint.h"

#include <algorithm>

namespace qv::paint {

PixelRect PixelPoint::bounding(std::span<const PixelPoint> points)
{
    if (points.empty())
        return PixelRect::empty;
    qint64 minX = points.front().x, maxX = minX;
    qint64 minY = points.front().y, maxY = minY;
    for (const PixelPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

}  // namespace qv::paint
