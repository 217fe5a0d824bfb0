#include "Snap/DividerStrip.h"

#include <cmath>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "QuorvelleUI/SpokenName.h"

namespace qv::snap {

QColor DividerStrip::fill()
{
    QColor color(Qt::white);
    color.setAlphaF(0.01f);
    return color;
}

DividerStrip::DividerStrip(const Divider& divider, const QRectF& groupRect, QWidget* parent)
    : OverlayInteractiveView(parent)
{
    setObjectName(QStringLiteral("dividerStrip"));
    ui::nameInSuiteLanguage(*this, QStringLiteral("snap.divider.strip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setDivider(divider, groupRect);
}

void DividerStrip::setDivider(const Divider& divider, const QRectF& groupRect)
{
    m_divider = divider;
    m_groupRect = groupRect;
    setCursor(divider.axis == Axis::vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

std::optional<double> DividerStrip::normalizedPosition(const QPointF& global) const
{
    // Top-down space on both sides, so the fraction is the bottom-up one as well.
    const bool vertical = m_divider.axis == Axis::vertical;
    const double extent = vertical ? m_groupRect.width() : m_groupRect.height();
    if (!(extent > 0))
        return std::nullopt;
    const double offset = vertical ? global.x() - m_groupRect.x() : global.y() - m_groupRect.y();
    const double fraction = offset / extent;
    if (!std::isfinite(fraction))
        return std::nullopt;
    return fraction;
}

void DividerStrip::pointerPressed(const QPointF& global)
{
    const auto position = normalizedPosition(global);
    m_grabOffset = position ? *position - m_divider.position : 0;
    m_dragging = true;
}

void DividerStrip::pointerDragged(const QPointF& global)
{
    if (!m_dragging)
        return;
    if (const auto position = normalizedPosition(global))
        Q_EMIT moveRequested(m_divider, *position - m_grabOffset);
}

void DividerStrip::pointerReleased()
{
    m_grabOffset = 0;
    m_dragging = false;
}

void DividerStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), fill());
}

void DividerStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pointerPressed(event->globalPosition());
}

void DividerStrip::mouseMoveEvent(QMouseEvent* event)
{
    pointerDragged(event->globalPosition());
}

void DividerStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pointerReleased();
}

}  // namespace qv::snap

#include "moc_DividerStrip.cpp"
