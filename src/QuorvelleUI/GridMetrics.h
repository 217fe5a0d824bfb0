#pragma once

#include <QSizeF>
#include <QtGlobal>

namespace qv::ui {

/// The layout of a thumbnail grid: rows of equal cells, left to right, as many per row as `maxWidth` allows.
struct GridMetrics {
    QSizeF cellSize;
    /// Cells per row; 0 when there are no cells.
    qsizetype columns = 0;
    qsizetype rows = 0;
    /// All cells with the gaps between them, no outer margin.
    QSizeF contentSize;

    /// At least one column, even when one cell is wider than `maxWidth`. A count of 0 or less, and a cell size
    /// that cannot be laid out (a side not positive, a side plus `spacing` not positive, anything not finite),
    /// give no columns, no rows and an empty content: such a grid shows and hits nothing.
    static GridMetrics compute(qsizetype count, QSizeF cellSize, qreal spacing, qreal maxWidth);

    /// Whether cells of this size and spacing can be laid out at all.
    static bool isUsable(QSizeF cellSize, qreal spacing);

    /// Exact comparison (QSizeF's own is fuzzy).
    friend bool operator==(const GridMetrics& a, const GridMetrics& b)
    {
        return a.cellSize.width() == b.cellSize.width() && a.cellSize.height() == b.cellSize.height()
               && a.columns == b.columns && a.rows == b.rows && a.contentSize.width() == b.contentSize.width()
               && a.contentSize.height() == b.contentSize.height();
    }
};

}  // namespace qv::ui
