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

namespace {

using Wide = __int128;

constexpr qint64 kEndLimit = qint64(1) << 61;

qint64 bounded(qint64 v)
{
    return std::clamp(v, -kEndLimit, kEndLimit);
}

// Floor and ceiling of n / d for d > 0.
Wide floorDiv(Wide n, Wide d)
{
    const Wide q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

Wide ceilDiv(Wide n, Wide d)
{
    const Wide q = n / d;
    return (n % d != 0 && n > 0) ? q + 1 : q;
}

// How far the minor axis has stepped at step i of a line of `major` steps and `minor` steps across: the
// stepper's error term keeps it at round(i * minor / major), halves rounding up.
Wide minorSteps(Wide i, Wide major, Wide minor)
{
    return floorDiv(2 * minor * i + major, 2 * major);
}

}  // namespace

std::vector<PixelPoint> Bresenham::line(PixelPoint from, PixelPoint to, const PixelRect& window)
{
    if (window.isEmpty())
        return {};
    from = {bounded(from.x), bounded(from.y)};
    to = {bounded(to.x), bounded(to.y)};
    const Wide a = std::abs(to.x - from.x);
    const Wide b = std::abs(to.y - from.y);
    const bool xMajor = a >= b;
    const Wide major = xMajor ? a : b;
    const Wide minor = xMajor ? b : a;
    const qint64 majorStart = xMajor ? from.x : from.y;
    const qint64 minorStart = xMajor ? from.y : from.x;
    const bool majorUp = xMajor ? from.x < to.x : from.y < to.y;
    const bool minorUp = xMajor ? from.y < to.y : from.x < to.x;
    // Inclusive window bounds along each axis.
    const Wide x0 = window.x, x1 = Wide(window.x) + window.width - 1;
    const Wide y0 = window.y, y1 = Wide(window.y) + window.height - 1;
    const Wide majorLow = xMajor ? x0 : y0, majorHigh = xMajor ? x1 : y1;
    const Wide minorLow = xMajor ? y0 : x0, minorHigh = xMajor ? y1 : x1;

    // Steps along the major axis that keep it inside the window.
    Wide first = majorUp ? majorLow - majorStart : majorStart - majorHigh;
    Wide last = majorUp ? majorHigh - majorStart : majorStart - majorLow;
    first = std::max<Wide>(first, 0);
    last = std::min<Wide>(last, major);
    // Minor steps that keep the minor axis inside, then the steps that give them: the minor count only grows.
    Wide low = minorUp ? minorLow - minorStart : minorStart - minorHigh;
    Wide high = minorUp ? minorHigh - minorStart : minorStart - minorLow;
    low = std::max<Wide>(low, 0);
    high = std::min<Wide>(high, minor);
    if (first > last || low > high)
        return {};
    if (major > 0 && minor > 0) {
        // minorSteps(i) >= low  <=>  2·minor·i >= 2·major·low − major
        first = std::max(first, ceilDiv(2 * major * low - major, 2 * minor));
        // minorSteps(i) <= high  <=>  2·minor·i <= 2·major·(high + 1) − major − 1
        last = std::min(last, floorDiv(2 * major * (high + 1) - major - 1, 2 * minor));
    }
    if (first > last)
        return {};

    std::vector<PixelPoint> points;
    points.reserve(size_t(last - first + 1));
    for (Wide i = first; i <= last; ++i) {
        const Wide across = major > 0 ? minorSteps(i, major, minor) : 0;
        const qint64 along = qint64(majorUp ? majorStart + i : majorStart - i);
        const qint64 side = qint64(minorUp ? minorStart + across : minorStart - across);
        points.push_back(xMajor ? PixelPoint{along, side} : PixelPoint{side, along});
    }
    return points;
}

}  // namespace qv::paint
