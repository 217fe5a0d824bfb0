#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>

namespace qv::ui {

/// The parts of a painted cell, in the grid's coordinates: the application icon, the title and name rows and the
/// area the thumbnail is fitted into. Plain arithmetic, usable without a display.
struct ThumbnailCellLayout {
    static constexpr qreal cornerRadius = 6;
    static constexpr qreal contentInset = 6;
    static constexpr qreal iconSide = 16;
    static constexpr qreal iconGap = 6;
    static constexpr qreal titleHeight = 16;
    static constexpr qreal nameHeight = 14;
    static constexpr qreal areaGap = 4;
    static constexpr qreal titleButtonGap = 4;
    static constexpr qreal largeIconMax = 48;
    static constexpr qreal largeIconFraction = 0.6;
    static constexpr qreal largeSymbolFraction = 0.7;

    QRectF icon;
    QRectF title;
    QRectF name;
    QRectF area;

    /// The parts of `cell`. `firstButtonLeft` is the left edge of the leftmost hover button when the cell shows
    /// buttons: the title then stops 4 points before it (the name row keeps its width). Widths and heights are
    /// never negative; a cell smaller than its insets keeps its parts at the content's corner with no size.
    static ThumbnailCellLayout compute(const QRectF& cell, std::optional<qreal> firstButtonLeft = std::nullopt);

    /// The largest rectangle of the image's aspect ratio inside `area`, whole points wide and high, centred
    /// (halves rounded away from zero); the empty rectangle at the area's centre when either has no size.
    static QRectF fitted(QSizeF imageSize, const QRectF& area);

    /// The square of the large icon drawn in a box without thumbnail: side min(0.6 × width, 0.6 × height, 48),
    /// centred, not rounded.
    static QRectF largeIcon(const QRectF& box);
};

}  // namespace qv::ui
