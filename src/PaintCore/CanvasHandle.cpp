#include "PaintCore/CanvasHandle.h"

#include <algorithm>
#include <cmath>

#include "PaintCore/CanvasScale.h"
#include "PaintCore/HandleMetrics.h"

namespace qv::paint {

namespace {

QPointF centre(CanvasHandle handle, const QRectF& v)
{
    switch (handle) {
    case CanvasHandle::right:
        return {v.right(), v.center().y()};
    case CanvasHandle::bottom:
        return {v.center().x(), v.bottom()};
    case CanvasHandle::bottomRight:
        return {v.right(), v.bottom()};
    }
    return {};
}

}  // namespace

QRectF handleRect(CanvasHandle handle, const PixelRect& canvas, const CanvasScale& scale, QPointF origin)
{
    return HandleMetrics::square(centre(handle, scale.viewRect(canvas, origin)));
}

std::optional<CanvasHandle> hitTestCanvasHandle(QPointF point, const PixelRect& canvas, const CanvasScale& scale,
                                                QPointF origin)
{
    if (canvas.isEmpty())
        return std::nullopt;
    const QRectF v = scale.viewRect(canvas, origin);
    for (const CanvasHandle handle : {CanvasHandle::bottomRight, CanvasHandle::right, CanvasHandle::bottom})
        if (HandleMetrics::hits(point, centre(handle, v)))
            return handle;
    return std::nullopt;
}

PixelSize newSize(CanvasHandle handle, PixelSize from, QPointF pressPoint, QPointF currentPoint,
                  const CanvasScale& scale)
{
    const PixelDelta d = HandleMetrics::pixelDelta(pressPoint, currentPoint, scale);
    qint64 w = from.width;
    qint64 h = from.height;
    if (handle != CanvasHandle::bottom)
        w += d.dx;
    if (handle != CanvasHandle::right)
        h += d.dy;
    w = std::clamp<qint64>(w, 1, PixelSize::maxSide);
    h = std::clamp<qint64>(h, 1, PixelSize::maxSide);
    if (w * h <= PixelSize::maxArea)
        return {w, h};
    switch (handle) {
    case CanvasHandle::bottom:
        return {w, PixelSize::maxArea / w};
    case CanvasHandle::right:
        return {PixelSize::maxArea / h, h};
    case CanvasHandle::bottomRight: {
        const double f = std::sqrt(double(PixelSize::maxArea) / (double(w) * double(h)));
        return {std::max<qint64>(1, qint64(f * double(w))), std::max<qint64>(1, qint64(f * double(h)))};
    }
    }
    return {w, h};
}

}  // namespace qv::paint
