#include "PaintApp/ColorGridView.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace qv::paintapp {

namespace {

QColor qColor(paint::RGBA c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

}  // namespace

ColorGridView::ColorGridView(int columns, int rows, QWidget* parent) : QWidget(parent), m_columns(columns), m_rows(rows)
{
    setFixedSize(columns * pitch - 4, rows * pitch - 4);
}

void ColorGridView::setColors(const QList<paint::RGBA>& colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    update();
}

QRectF ColorGridView::cellRect(int index) const
{
    return QRectF((index % m_columns) * pitch, (index / m_columns) * pitch, cellSize, cellSize);
}

int ColorGridView::cellAt(QPointF point) const
{
    const int count = int(std::min<qsizetype>(m_colors.size(), qsizetype(m_columns) * m_rows));
    for (int i = 0; i < count; ++i)
        if (cellRect(i).contains(point))
            return i;
    return -1;
}

void ColorGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor separator = palette().color(QPalette::Mid);
    for (int i = 0; i < m_columns * m_rows; ++i) {
        const QRectF cell = cellRect(i);
        if (i < m_colors.size())
            painter.fillRect(cell, qColor(m_colors[i]));
        painter.setPen(QPen(separator, 1));
        painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void ColorGridView::mousePressEvent(QMouseEvent* event)
{
    const int index = cellAt(event->position());
    if (index >= 0)
        Q_EMIT picked(m_colors[index]);
}

}  // namespace qv::paintapp

#include "moc_ColorGridView.cpp"
