#include "QuorvelleCoreUI/ToolTipGeometry.h"

#include <algorithm>

namespace qv {

QRectF ToolTipGeometry::cursorRect(QPointF pointer, QPointF hotSpot, QSizeF imageSize)
{
    return QRectF(pointer - hotSpot, imageSize);
}

QPointF ToolTipGeometry::origin(const QRectF& cursor, QSizeF panel, const QRectF& visible)
{
    qreal y = cursor.bottom() + gap;
    if (y + panel.height() > visible.bottom())
        y = cursor.top() - gap - panel.height();
    qreal x = cursor.left();
    if (x + panel.width() > visible.right())
        x = visible.right() - panel.width();
    y = std::max(std::min(y, visible.bottom() - panel.height()), visible.top());
    x = std::max(x, visible.left());
    return QPointF(x, y);
}

}  // namespace qv
