#pragma once

#include <QRectF>
#include <QSizeF>

namespace qv::ui {

/// Where an overlay panel shows: centred on the screen's available area, at the size of its content.
struct OverlayPlacement {
    /// The content view's own size; when it is zero in both dimensions its fitting size; when that is zero too
    /// the panel's current size. Centred on `visible` without rounding.
    static QRectF frame(const QSizeF& contentSize, const QSizeF& fittingSize, const QSizeF& currentSize,
                        const QRectF& visible);
};

}  // namespace qv::ui
