#include "QuorvelleUI/ThumbnailGridGeometry.h"

#include <cmath>

namespace qv::ui {

std::optional<QRectF> ThumbnailGridGeometry::frameOfCell(const GridMetrics& metrics, qreal spacing, qsizetype count,
                                                         qsizetype index)
{
    if (index < 0 || index >= count || metrics.columns <= 0)
        return std::nullopt;
    const QSizeF cell = metrics.cellSize;
    return QRectF((cell.width() + spacing) * double(index % metrics.columns),
                  (cell.height() + spacing) * double(index / metrics.columns), cell.width(), cell.height());
}

std::optional<qsizetype> ThumbnailGridGeometry::indexAt(const GridMetrics& metrics, qreal spacing, qsizetype count,
                                                        QPointF point)
{
    // Written so that NaN fails every test.
    if (metrics.columns <= 0 || !(point.x() >= 0) || !(point.y() >= 0))
        return std::nullopt;
    const qreal strideX = metrics.cellSize.width() + spacing;
    const qreal strideY = metrics.cellSize.height() + spacing;
    const double column = std::floor(point.x() / strideX);
    const double row = std::floor(point.y() / strideY);
    if (!(column < double(metrics.columns)) || !(row < double(metrics.rows)))
        return std::nullopt;
    if (point.x() - strideX * column > metrics.cellSize.width()
        || point.y() - strideY * row > metrics.cellSize.height())
        return std::nullopt;
    const qsizetype index = qsizetype(row) * metrics.columns + qsizetype(column);
    if (index >= count)
        return std::nullopt;
    return index;
}

QList<ThumbnailGridGeometry::Button> ThumbnailGridGeometry::actionButtonRects(const QRectF& cell,
                                                                              const ThumbnailActionSet& enabled)
{
    const QList<ThumbnailAction> visible = ThumbnailActions::visible(enabled);
    const qsizetype n = visible.size();
    QList<Button> result;
    for (qsizetype i = 0; i < n; ++i) {
        const qreal x = cell.x() + cell.width() - actionButtonInset - actionButtonSide
                        - double(n - 1 - i) * (actionButtonSide + actionButtonGap);
        result.append({visible[i], QRectF(x, cell.y() + actionButtonInset, actionButtonSide, actionButtonSide)});
    }
    return result;
}

}  // namespace qv::ui
