#pragma once

#include <optional>

#include <QColor>
#include <QRectF>

#include "QuorvelleUI/OverlayInteractiveView.h"
#include "Snap/GroupResizer.h"

namespace qv::snap {

/// The view of a divider panel: it drags one divider of a snap group. It shows the resize cursor of its axis (left
/// and right for a vertical divider, up and down for a horizontal one) and paints itself `fill`, which a compositing
/// manager shows as next to nothing while the strip still takes the pointer.
///
/// The pointer is followed in Qt's global logical pixels, from the strip's own mouse events or, when its panel
/// takes the pointer through an input-only window, from that window's events. A press keeps the distance between
/// the pointer and the divider (in fractions of the group's screen); every drag then asks for the pointer's
/// fraction less that distance, so the divider does not jump to the pointer. Main thread only.
class DividerStrip final : public ui::OverlayInteractiveView {
    Q_OBJECT

public:
    /// White at alpha 0.01.
    static QColor fill();

    DividerStrip(const Divider& divider, const QRectF& groupRect, QWidget* parent = nullptr);

    /// Takes the divider and group screen of a new presentation; a drag in progress keeps its grab offset.
    void setDivider(const Divider& divider, const QRectF& groupRect);

    void pointerPressed(const QPointF& global);
    void pointerDragged(const QPointF& global);
    void pointerReleased();

Q_SIGNALS:
    /// The position wanted for the divider, as a fraction of the group's screen along its axis.
    void moveRequested(const qv::snap::Divider& divider, double position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// The pointer's fraction of the group's screen along the axis; none for a screen without extent.
    std::optional<double> normalizedPosition(const QPointF& global) const;

    Divider m_divider;
    QRectF m_groupRect;
    double m_grabOffset = 0;
    bool m_dragging = false;
};

}  // namespace qv::snap
