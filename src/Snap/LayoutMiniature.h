#pragma once

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include "Snap/Layout.h"

class QPainter;

namespace qv::snap {

/// A 48 × 30 drawing of a layout's zones, as the layouts list of the snapping preferences shows it beside a name.
/// It is decoration: hidden from accessibility and transparent for the pointer.
class LayoutMiniature final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF canvasSize{48, 30};

    explicit LayoutMiniature(const Layout& layout, QWidget* parent = nullptr);

    const Layout& layout() const { return m_layout; }
    /// One rounded rectangle per zone, in zone order: the zone in `canvas` less 1 point on each side (never more
    /// than half the zone).
    static QList<QRectF> shapes(const Layout& layout, const QSizeF& canvas = canvasSize);

    /// Draws the shapes into `canvas`: filled in the unemphasized selection colour, edged in the accent colour.
    static void paint(QPainter& painter, const Layout& layout, const QSizeF& canvas = canvasSize);
    /// The drawing as an image at the given pixel ratio.
    static QPixmap image(const Layout& layout, qreal devicePixelRatio);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Layout m_layout;
};

}  // namespace qv::snap
