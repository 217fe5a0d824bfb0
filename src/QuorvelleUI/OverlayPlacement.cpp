#include "QuorvelleUI/OverlayPlacement.h"

namespace qv::ui {

namespace {

bool isZero(const QSizeF& size)
{
    return size.width() == 0 && size.height() == 0;
}

}  // namespace

QRectF OverlayPlacement::frame(const QSizeF& contentSize, const QSizeF& fittingSize, const QSizeF& currentSize,
                               const QRectF& visible)
{
    QSizeF size = contentSize;
    if (isZero(size))
        size = fittingSize;
    if (isZero(size))
        size = currentSize;
    const QPointF centre = visible.center();
    return QRectF(centre.x() - size.width() * 0.5, centre.y() - size.height() * 0.5, size.width(), size.height());
}

}  // namespace qv::ui
