#include "PaintApp/ColorPreviewView.h"

#include <QPainter>

namespace qv::paintapp {

ColorPreviewView::ColorPreviewView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(56, 36);
}

void ColorPreviewView::setColor(paint::RGBA color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(m_color.r, m_color.g, m_color.b, m_color.a));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace qv::paintapp

#include "moc_ColorPreviewView.cpp"
