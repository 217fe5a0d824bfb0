#include "PaintCore/PixelRect.h"

#include <algorithm>

namespace qv::paint {

bool PixelRect::contains(qint64 px, qint64 py) const
{
    return !isEmpty() && px >= x && px < maxX() && py >= y && py < maxY();
}

PixelRect PixelRect::united(const PixelRect& other) const
{
    if (isEmpty())
        return other.isEmpty() ? empty : other;
    if (other.isEmpty())
        return *this;
    const qint64 left = std::min(x, other.x);
    const qint64 top = std::min(y, other.y);
    const qint64 right = std::max(maxX(), other.maxX());
    const qint64 bottom = std::max(maxY(), other.maxY());
    return {left, top, right - left, bottom - top};
}

PixelRect PixelRect::intersected(const PixelRect& other) const
{
    if (isEmpty() || other.isEmpty())
        return empty;
    const qint64 left = std::max(x, other.x);
    const qint64 right = std::min(maxX(), other.maxX());
    if (left >= right)
        return empty;
    const qint64 top = std::max(y, other.y);
    const qint64 bottom = std::min(maxY(), other.maxY());
    if (top >= bottom)
        return empty;
    return {left, top, right - left, bottom - top};
}

PixelRect PixelRect::insetBy(qint64 dx, qint64 dy) const
{
    if (isEmpty())
        return empty;
    const qint64 w = width - 2 * dx;
    const qint64 h = height - 2 * dy;
    if (w <= 0 || h <= 0)
        return empty;
    return {x + dx, y + dy, w, h};
}

}  // namespace qv::paint
