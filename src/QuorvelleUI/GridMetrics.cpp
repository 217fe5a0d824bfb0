#include "QuorvelleUI/GridMetrics.h"

#include <cmath>

namespace qv::ui {

bool GridMetrics::isUsable(QSizeF cellSize, qreal spacing)
{
    const qreal w = cellSize.width();
    const qreal h = cellSize.height();
    return std::isfinite(w) && std::isfinite(h) && std::isfinite(spacing) && w > 0 && h > 0 && w + spacing > 0
           && h + spacing > 0;
}

GridMetrics GridMetrics::compute(qsizetype count, QSizeF cellSize, qreal spacing, qreal maxWidth)
{
    if (count <= 0 || !isUsable(cellSize, spacing))
        return {cellSize, 0, 0, QSizeF(0, 0)};
    // Compared as doubles before any conversion: a huge or NaN width never reaches an integer cast.
    const double fit = std::floor((maxWidth + spacing) / (cellSize.width() + spacing));
    const qsizetype columns = fit >= 1 ? (fit >= double(count) ? count : qsizetype(fit)) : 1;
    const qsizetype rows = (count + columns - 1) / columns;
    const QSizeF content(cellSize.width() * double(columns) + spacing * double(columns - 1),
                         cellSize.height() * double(rows) + spacing * double(rows - 1));
    return {cellSize, columns, rows, content};
}

}  // namespace qv::ui
