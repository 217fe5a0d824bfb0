#include "PaintCore/Bresenham.h"

#include <algorithm>
#include <cstdlib>

namespace qv::paint {

std::vector<PixelPoint> Bresenham::line(PixelPoint from, PixelPoint to)
{
    const qint64 dx = std::abs(to.x - from.x);
    const qint64 sx = from.x < to.x ? 1 : -1;
    const qint64 dy = -std::abs(to.y - from.y);
    const qint64 sy = from.y < to.y ? 1 : -1;
    qint64 err = dx + dy;

    std::vector<PixelPoint> points;
    points.reserve(size_t(std::max(dx, -dy)) + 1);
    qint64 x = from.x;
    qint64 y = from.y;
    for (;;) {
        points.push_back({x, y});
        if (x == to.x && y == to.y)
            break;
        const qint64 e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return points;
}

} // namespace qv::paint
