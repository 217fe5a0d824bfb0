#include "PaintCore/SelectionShape.h"

#include <algorithm>

#include "PaintCore/FloatingTransform.h"

namespace qv::paint {

SelectionShape SelectionShape::rectangular(const PixelRect& rect)
{
    SelectionShape s;
    s.m_kind = Kind::rectangular;
    s.m_rect = rect;
    return s;
}

SelectionShape SelectionShape::freeform(std::vector<PixelPoint> points)
{
    SelectionShape s;
    s.m_kind = Kind::freeform;
    s.m_points = std::move(points);
    return s;
}

PixelRect SelectionShape::boundingBox() const
{
    if (m_kind == Kind::rectangular)
        return m_rect;
    if (m_points.empty())
        return PixelRect::empty;
    const auto [minX, maxX] = std::minmax_element(m_points.begin(), m_points.end(),
                                                  [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x; });
    const auto [minY, maxY] = std::minmax_element(m_points.begin(), m_points.end(),
                                                  [](const PixelPoint& a, const PixelPoint& b) { return a.y < b.y; });
    return {minX->x, minY->y, maxX->x - minX->x, maxY->y - minY->y};
}

SelectionShape SelectionShape::translated(qint64 dx, qint64 dy) const
{
    if (m_kind == Kind::rectangular)
        return rectangular({m_rect.x + dx, m_rect.y + dy, m_rect.width, m_rect.height});
    std::vector<PixelPoint> moved = m_points;
    for (PixelPoint& p : moved) {
        p.x += dx;
        p.y += dy;
    }
    return freeform(std::move(moved));
}

SelectionShape SelectionShape::scaled(const PixelRect& from, const PixelRect& to) const
{
    if (m_kind == Kind::rectangular)
        return rectangular(to);
    if (from.width <= 0 || from.height <= 0)
        return *this;
    // Far points times a large side can pass 64 bits before the division brings them back.
    const auto map = [](qint64 v, qint64 f0, qint64 fSide, qint64 t0, qint64 tSide) {
        return qint64(t0 + __int128(v - f0) * tSide / fSide);
    };
    std::vector<PixelPoint> mapped = m_points;
    for (PixelPoint& p : mapped) {
        p.x = map(p.x, from.x, from.width, to.x, to.width);
        p.y = map(p.y, from.y, from.height, to.y, to.height);
    }
    return freeform(std::move(mapped));
}

SelectionShape SelectionShape::transformed(const FloatingTransform& transform, const PixelRect& in) const
{
    if (m_kind == Kind::rectangular)
        return rectangular(transform.swapsSides() ? PixelRect{in.x, in.y, in.height, in.width} : in);
    std::vector<PixelPoint> mapped = m_points;
    const int angle = transform.normalizedAngle();
    for (PixelPoint& p : mapped) {
        const qint64 dx = p.x - in.x, dy = p.y - in.y;
        qint64 nx = dx, ny = dy;
        if (transform.kind == FloatingTransform::Kind::flip) {
            if (transform.horizontal)
                nx = in.width - dx;
            else
                ny = in.height - dy;
        } else if (angle == 90) {
            nx = in.height - dy;
            ny = dx;
        } else if (angle == 180) {
            nx = in.width - dx;
            ny = in.height - dy;
        } else if (angle == 270) {
            nx = dy;
            ny = in.width - dx;
        }
        p = {in.x + nx, in.y + ny};
    }
    return freeform(std::move(mapped));
}

}  // namespace qv::paint
