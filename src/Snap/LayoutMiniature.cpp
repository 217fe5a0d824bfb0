#include "Snap/LayoutMiniature.h"

#include <QPainter>
#include <QPainterPath>

#include "QuorvelleUI/SystemPalette.h"

namespace qv::snap {

using ui::SystemColor;
using ui::SystemPalette;

LayoutMiniature::LayoutMiniature(const Layout& layout, QWidget* parent) : QWidget(parent), m_layout(layout)
{
    setObjectName(QStringLiteral("snap.prefs.layouts.miniature.") + layout.id);
    // Decoration beside the layout's name, which the row's checkbox already speaks.
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(canvasSize.toSize());
}

QList<QRectF> LayoutMiniature::shapes(const Layout& layout, const QSizeF& canvas)
{
    QList<QRectF> result;
    result.reserve(layout.zones.size());
    const QRectF area(QPointF(), canvas);
    for (const Zone& zone : layout.zones)
        result.append(zone.rect(area, 1.0));
    return result;
}

QSize LayoutMiniature::sizeHint() const
{
    return canvasSize.toSize();
}

void LayoutMiniature::paint(QPainter& painter, const Layout& layout, const QSizeF& canvas)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = SystemPalette::color(SystemColor::unemphasizedSelectedContentBackground);
    const QColor stroke = SystemPalette::color(SystemColor::controlAccent);
    for (const QRectF& shape : shapes(layout, canvas)) {
        if (!shape.isValid())
            continue;
        QPainterPath path;
        path.addRoundedRect(shape, 2, 2);
        painter.fillPath(path, fill);
        painter.strokePath(path, QPen(stroke, 1));
    }
    painter.restore();
}

QPixmap LayoutMiniature::image(const Layout& layout, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap((canvasSize * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, layout);
    return pixmap;
}

void LayoutMiniature::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, m_layout, QSizeF(size()));
}

}  // namespace qv::snap

#include "moc_LayoutMiniature.cpp"
