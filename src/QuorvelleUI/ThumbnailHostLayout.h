#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>

#include "QuorvelleUI/GridMetrics.h"

namespace qv::ui {

/// How a scrollable thumbnail host arranges its grid for the room it is given. Plain arithmetic.
struct ThumbnailHostLayout {
    /// The width the grid may use: the room, or the cell width when that is larger.
    qreal effectiveWidth = 0;
    /// The height shown: the room, or the cell height when that is larger (one whole row is always visible).
    qreal effectiveHeight = 0;
    GridMetrics metrics;
    bool scrolls = false;
    /// In the container when plain, inside the scroll view when scrolling.
    QRectF gridFrame;
    /// In the container; only when scrolling.
    std::optional<QRectF> scrollFrame;
    /// What the container needs, padding included.
    QSizeF size;

    static ThumbnailHostLayout compute(qsizetype count, QSizeF cellSize, qreal spacing, qreal padding, qreal maxWidth,
                                       qreal maxHeight);
};

}  // namespace qv::ui
