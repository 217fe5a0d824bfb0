#include "QuorvelleUI/ThumbnailHostLayout.h"

#include <algorithm>

namespace qv::ui {

ThumbnailHostLayout ThumbnailHostLayout::compute(qsizetype count, QSizeF cellSize, qreal spacing, qreal padding,
                                                 qreal maxWidth, qreal maxHeight)
{
    ThumbnailHostLayout l;
    l.effectiveWidth = cellSize.width() > maxWidth ? cellSize.width() : maxWidth;
    l.metrics = GridMetrics::compute(count, cellSize, spacing, l.effectiveWidth);
    const qreal w = l.metrics.contentSize.width();
    const qreal h = l.metrics.contentSize.height();
    l.effectiveHeight = cellSize.height() > maxHeight ? cellSize.height() : maxHeight;
    l.scrolls = l.effectiveHeight < h;
    if (l.scrolls) {
        l.scrollFrame = QRectF(padding, padding, w, l.effectiveHeight);
        l.gridFrame = QRectF(0, 0, w, h);
    } else {
        l.gridFrame = QRectF(padding, padding, w, h);
    }
    l.size = QSizeF(w + 2 * padding, std::min(l.effectiveHeight, h) + 2 * padding);
    return l;
}

}  // namespace qv::ui
