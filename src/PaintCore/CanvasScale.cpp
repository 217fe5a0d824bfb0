#include "PaintCore/CanvasScale.h"

#include <cmath>

#include "PaintCore/Saturating.h"

namespace qv::paint {

CanvasScale::CanvasScale(ZoomLevel zoom, double backingScale)
    : zoom(zoom), backingScale(std::isfinite(backingScale) && backingScale > 0 ? backingScale : 1)
{
}

double CanvasScale::pointsPerPixel() const
{
    return zoom.permille / 1000.0 / backingScale;
}

QRectF CanvasScale::viewRect(const PixelRect& rect, QPointF origin) const
{
    const double p = pointsPerPixel();
    return {origin.x() + p * double(rect.x), origin.y() + p * double(rect.y), p * double(rect.width),
            p * double(rect.height)};
}

QPointF CanvasScale::viewPoint(PixelPoint point, QPointF origin) const
{
    const double p = pointsPerPixel();
    return {origin.x() + p * double(point.x), origin.y() + p * double(point.y)};
}

PixelPoint CanvasScale::canvasPoint(QPointF point, QPointF origin) const
{
    const double p = pointsPerPixel();
    return {saturatingInt(std::floor((point.x() - origin.x()) / p)),
            saturatingInt(std::floor((point.y() - origin.y()) / p))};
}

PixelRect CanvasScale::pixelRect(const QRectF& rect, QPointF origin) const
{
    const double p = pointsPerPixel();
    const qint64 left = saturatingInt(std::floor((rect.left() - origin.x()) / p));
    const qint64 top = saturatingInt(std::floor((rect.top() - origin.y()) / p));
    const qint64 right = saturatingInt(std::ceil((rect.right() - origin.x()) / p));
    const qint64 bottom = saturatingInt(std::ceil((rect.bottom() - origin.y()) / p));
    return {left, top, right - left, bottom - top};
}

QPointF CanvasScale::anchoredOrigin(const CanvasScale& from, QPointF visibleOrigin, QPointF pointer) const
{
    const double ratio = pointsPerPixel() / from.pointsPerPixel();
    return {pointer.x() * ratio - (pointer.x() - visibleOrigin.x()),
            pointer.y() * ratio - (pointer.y() - visibleOrigin.y())};
}

}  // namespace qv::paint
