#pragma once

#include <chrono>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace qv {

/// Timings and placement of the suite's tooltips, in logical pixels with y growing downwards.
struct ToolTipGeometry {
    static constexpr std::chrono::milliseconds delay{400};
    static constexpr std::chrono::milliseconds autopopDelay{5000};
    static constexpr std::chrono::milliseconds heartbeat{250};
    /// Between the cursor image and the tooltip.
    static constexpr qreal gap = 4;
    /// Text wraps at this width.
    static constexpr int maximumTextWidth = 320;

    /// The cursor image's rectangle on screen for a pointer position and the image's hot spot and size.
    static QRectF cursorRect(QPointF pointer, QPointF hotSpot, QSizeF imageSize);
    /// Below the cursor image, or above it near the bottom, shifted left at the right edge, and kept inside
    /// the visible area; the left and top edges win when the panel is larger than that area.
    static QPointF origin(const QRectF& cursorRect, QSizeF panelSize, const QRectF& visibleFrame);
};

/// Whether a tooltip may show at all right now.
struct ToolTipPolicy {
    static bool mayShow(Qt::MouseButtons pressedButtons, bool modalWindowOpen)
    {
        return pressedButtons == Qt::NoButton && !modalWindowOpen;
    }
};

}  // namespace qv
