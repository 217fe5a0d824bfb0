#include "PaintApp/LuminanceBarView.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qv::paintapp {

using paint::HSLColor;

LuminanceBarView::LuminanceBarView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(22, 120);
}

void LuminanceBarView::setHsl(HSLColor hsl)
{
    if (hsl == m_hsl)
        return;
    m_hsl = hsl;
    update();
}

void LuminanceBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int n = std::max(1, height());
    for (int i = 0; i < n; ++i) {
        const qint64 luminance =
            std::clamp<qint64>(std::llround((1.0 - double(i) / n) * 240), 0, HSLColor::luminanceMax);
        const paint::RGBA c = HSLColor(m_hsl.hue, m_hsl.saturation, luminance).rgba();
        painter.fillRect(QRectF(0, i, 12, 1), QColor(c.r, c.g, c.b));
    }
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(QRectF(0.5, 0.5, 11, height() - 1));
    const double y = height() * (1 - double(m_hsl.luminance) / 240);
    QPainterPath marker;
    marker.moveTo(14, y);
    marker.lineTo(width(), y - 5);
    marker.lineTo(width(), y + 5);
    marker.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(marker, palette().color(QPalette::WindowText));
}

void LuminanceBarView::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT picked(event->position().y(), height());
}

void LuminanceBarView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT picked(event->position().y(), height());
}

}  // namespace qv::paintapp

#include "moc_LuminanceBarView.cpp"
