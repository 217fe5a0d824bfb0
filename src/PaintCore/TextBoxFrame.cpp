#include "PaintCore/TextBoxFrame.h"

#include <algorithm>

#include "PaintCore/CanvasScale.h"
#include "PaintCore/HandleMetrics.h"

namespace qv::paint {

namespace {

/// Lower edges in, upper edges out.
bool within(QPointF p, double left, double top, double right, double bottom)
{
    return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
}

}  // namespace

std::optional<TextBoxFrame::Hit> TextBoxFrame::hitTest(QPointF point, const PixelRect& rect, const CanvasScale& scale,
                                                       QPointF origin)
{
    if (rect.isEmpty())
        return std::nullopt;
    if (const auto handle = hitTestSelectionHandle(point, rect, scale, origin))
        return Hit::onHandle(*handle);
    const QRectF v = scale.viewRect(rect, origin);
    const double band = borderBand;
    if (!within(point, v.left() - band, v.top() - band, v.right() + band, v.bottom() + band))
        return std::nullopt;
    const bool hasInside = v.width() > 2 * band && v.height() > 2 * band;
    if (hasInside && within(point, v.left() + band, v.top() + band, v.right() - band, v.bottom() - band))
        return std::nullopt;
    return Hit::onBorder();
}

PixelRect TextBoxFrame::moved(const PixelRect& rect, QPointF start, QPointF current, const CanvasScale& scale,
                              const PixelRect& bounds)
{
    const PixelDelta d = HandleMetrics::pixelDelta(start, current, scale);
    const qint64 x = std::min(std::max(bounds.x, bounds.maxX() - rect.width), std::max(bounds.x, rect.x + d.dx));
    const qint64 y = std::min(std::max(bounds.y, bounds.maxY() - rect.height), std::max(bounds.y, rect.y + d.dy));
    return {x, y, rect.width, rect.height};
}

PixelRect TextBoxFrame::resized(const PixelRect& rect, SelectionHandle handle, QPointF start, QPointF current,
                                const CanvasScale& scale, const PixelRect& bounds)
{
    const PixelRect clamped = newRect(handle, rect, start, current, scale).clamped(bounds);
    return clamped.isEmpty() ? rect : clamped;
}

}  // namespace qv::paint
