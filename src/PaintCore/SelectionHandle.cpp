#include "PaintCore/SelectionHandle.h"

#include <algorithm>
#include <cmath>

#include "PaintCore/CanvasScale.h"
#include "PaintCore/HandleMetrics.h"
#include "PaintCore/PixelSize.h"

namespace qv::paint {

namespace {

QPointF centre(SelectionHandle handle, const QRectF& v)
{
    const double midX = v.center().x(), midY = v.center().y();
    switch (handle) {
    case SelectionHandle::topLeft:
        return {v.left(), v.top()};
    case SelectionHandle::top:
        return {midX, v.top()};
    case SelectionHandle::topRight:
        return {v.right(), v.top()};
    case SelectionHandle::left:
        return {v.left(), midY};
    case SelectionHandle::right:
        return {v.right(), midY};
    case SelectionHandle::bottomLeft:
        return {v.left(), v.bottom()};
    case SelectionHandle::bottom:
        return {midX, v.bottom()};
    case SelectionHandle::bottomRight:
        return {v.right(), v.bottom()};
    }
    return {};
}

bool movesLeft(SelectionHandle h)
{
    return h == SelectionHandle::topLeft || h == SelectionHandle::left || h == SelectionHandle::bottomLeft;
}
bool movesRight(SelectionHandle h)
{
    return h == SelectionHandle::topRight || h == SelectionHandle::right || h == SelectionHandle::bottomRight;
}
bool movesTop(SelectionHandle h)
{
    return h == SelectionHandle::topLeft || h == SelectionHandle::top || h == SelectionHandle::topRight;
}
bool movesBottom(SelectionHandle h)
{
    return h == SelectionHandle::bottomLeft || h == SelectionHandle::bottom || h == SelectionHandle::bottomRight;
}

}  // namespace

QRectF handleRect(SelectionHandle handle, const PixelRect& selection, const CanvasScale& scale, QPointF origin)
{
    return HandleMetrics::square(centre(handle, scale.viewRect(selection, origin)));
}

std::optional<SelectionHandle> hitTestSelectionHandle(QPointF point, const PixelRect& selection,
                                                      const CanvasScale& scale, QPointF origin)
{
    if (selection.isEmpty())
        return std::nullopt;
    const QRectF v = scale.viewRect(selection, origin);
    for (const SelectionHandle handle :
         {SelectionHandle::topLeft, SelectionHandle::topRight, SelectionHandle::bottomLeft,
          SelectionHandle::bottomRight, SelectionHandle::top, SelectionHandle::left, SelectionHandle::right,
          SelectionHandle::bottom})
        if (HandleMetrics::hits(point, centre(handle, v)))
            return handle;
    return std::nullopt;
}

PixelRect newRect(SelectionHandle handle, const PixelRect& from, QPointF pressPoint, QPointF currentPoint,
                  const CanvasScale& scale)
{
    const PixelDelta d = HandleMetrics::pixelDelta(pressPoint, currentPoint, scale);
    qint64 x = from.x, y = from.y;
    qint64 right = from.x + from.width, bottom = from.y + from.height;
    if (movesLeft(handle))
        x = std::min(right - 1, x + d.dx);
    if (movesRight(handle))
        right = std::max(x + 1, right + d.dx);
    if (movesTop(handle))
        y = std::min(bottom - 1, y + d.dy);
    if (movesBottom(handle))
        bottom = std::max(y + 1, bottom + d.dy);
    qint64 w = right - x;
    qint64 h = bottom - y;
    // The product of two sides can pass 2^63 for far drags; compare it exactly.
    if (w <= 0 || h <= 0 || __int128(w) * h <= PixelSize::maxArea)
        return {x, y, w, h};
    switch (handle) {
    case SelectionHandle::top:
        h = std::max<qint64>(1, PixelSize::maxArea / w);
        y = bottom - h;
        break;
    case SelectionHandle::bottom:
        h = std::max<qint64>(1, PixelSize::maxArea / w);
        break;
    case SelectionHandle::left:
        w = std::max<qint64>(1, PixelSize::maxArea / h);
        x = right - w;
        break;
    case SelectionHandle::right:
        w = std::max<qint64>(1, PixelSize::maxArea / h);
        break;
    default: {
        const double f = std::sqrt(double(PixelSize::maxArea) / (double(w) * double(h)));
        w = std::max<qint64>(1, qint64(f * double(w)));
        h = std::max<qint64>(1, qint64(f * double(h)));
        if (movesLeft(handle))
            x = right - w;
        if (movesTop(handle))
            y = bottom - h;
        break;
    }
    }
    return {x, y, w, h};
}

}  // namespace qv::paint
