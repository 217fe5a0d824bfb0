#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>

#include "QuorvelleUI/GridMetrics.h"
#include "QuorvelleUI/ThumbnailActions.h"

namespace qv::ui {

/// Where the cells and hover buttons of a thumbnail grid lie, in the grid's own coordinates (y downwards, row 0
/// at the top). Plain arithmetic, usable without a display.
struct ThumbnailGridGeometry {
    struct Button {
        ThumbnailAction action;
        QRectF rect;
    };

    static constexpr qreal actionButtonSide = 16;
    static constexpr qreal actionButtonInset = 6;
    static constexpr qreal actionButtonGap = 4;

    /// The rectangle of cell `index`; none outside the cells or without columns.
    static std::optional<QRectF> frameOfCell(const GridMetrics& metrics, qreal spacing, qsizetype count,
                                             qsizetype index);

    /// The cell under `point`; none in the gaps, outside the rows and columns, and in the empty end of the last
    /// row. The right and bottom edges of a cell belong to it.
    static std::optional<qsizetype> indexAt(const GridMetrics& metrics, qreal spacing, qsizetype count, QPointF point);

    /// The hover buttons of a cell rectangle, for the enabled actions: the visible ones in display order, the
    /// last 6 points in from the top-right corner, the others to its left 20 points apart.
    static QList<Button> actionButtonRects(const QRectF& cell, const ThumbnailActionSet& enabled);
};

}  // namespace qv::ui
