#include "Snap/DragThumbnail.h"

#include <algorithm>

namespace qv::snap::DragThumbnail {

namespace {

double fraction(double pointer, double minimum, double length)
{
    if (length <= 0)
        return 0.5;
    const double q = (pointer - minimum) / length;
    if (q <= 0)
        return 0;
    if (q > 1)
        return 1;
    return q;
}

}  // namespace

std::optional<QRectF> rect(const QRectF& window, const QPointF& pointer, const QSizeF& maxSize, double gap)
{
    const QRectF frame = window.normalized();
    if (frame.width() <= 0 || frame.height() <= 0 || maxSize.width() <= 0 || maxSize.height() <= 0)
        return std::nullopt;
    double s = std::min(maxSize.width() / frame.width(), maxSize.height() / frame.height());
    if (s > 1)
        s = 1;
    const double width = frame.width() * s;
    const double height = frame.height() * s;
    return QRectF(pointer.x() - width * 0.5, pointer.y() + gap, width, height);
}

QRectF restored(const QSizeF& size, const QRectF& thumbFrame, const QPointF& pointer)
{
    const QRectF thumbnail = thumbFrame.normalized();
    const double fx = fraction(pointer.x(), thumbnail.x(), thumbnail.width());
    const double fy = fraction(pointer.y(), thumbnail.y(), thumbnail.height());
    return QRectF(pointer.x() - size.width() * fx, pointer.y() - size.height() * fy, size.width(), size.height());
}

}  // namespace qv::snap::DragThumbnail
