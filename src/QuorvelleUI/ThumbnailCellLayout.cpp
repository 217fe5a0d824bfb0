#include "QuorvelleUI/ThumbnailCellLayout.h"

#include <algorithm>
#include <cmath>

namespace qv::ui {

ThumbnailCellLayout ThumbnailCellLayout::compute(const QRectF& cell, std::optional<qreal> firstButtonLeft)
{
    const QRectF content(cell.x() + contentInset, cell.y() + contentInset,
                         std::max<qreal>(0, cell.width() - 2 * contentInset),
                         std::max<qreal>(0, cell.height() - 2 * contentInset));
    ThumbnailCellLayout l;
    l.icon = QRectF(content.x(), content.y(), iconSide, iconSide);
    const qreal textLeft = l.icon.right() + iconGap;
    const qreal textWidth = std::max<qreal>(0, content.right() - textLeft);
    l.title = QRectF(textLeft, content.y(), textWidth, titleHeight);
    l.name = QRectF(textLeft, l.title.bottom(), textWidth, nameHeight);
    const qreal areaTop = l.name.bottom() + areaGap;
    l.area = QRectF(content.x(), areaTop, content.width(), std::max<qreal>(0, content.bottom() - areaTop));
    if (firstButtonLeft)
        l.title.setWidth(std::max<qreal>(0, *firstButtonLeft - titleButtonGap - l.title.x()));
    return l;
}

QRectF ThumbnailCellLayout::fitted(QSizeF imageSize, const QRectF& area)
{
    if (area.width() > 0 && area.height() > 0 && imageSize.width() > 0 && imageSize.height() > 0) {
        const qreal scale = std::min(area.height() / imageSize.height(), area.width() / imageSize.width());
        const qreal w = std::floor(imageSize.width() * scale);
        const qreal h = std::floor(imageSize.height() * scale);
        return QRectF(std::round(area.center().x() - w * 0.5), std::round(area.center().y() - h * 0.5), w, h);
    }
    return QRectF(area.center().x(), area.center().y(), 0, 0);
}

QRectF ThumbnailCellLayout::largeIcon(const QRectF& box)
{
    const qreal side = std::min({largeIconFraction * box.width(), largeIconFraction * box.height(), largeIconMax});
    return QRectF(box.center().x() - side * 0.5, box.center().y() - side * 0.5, side, side);
}

}  // namespace qv::ui
