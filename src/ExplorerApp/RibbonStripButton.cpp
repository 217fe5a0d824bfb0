#include "ExplorerApp/RibbonStripButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

using ui::SystemColor;
using ui::SystemPalette;

namespace {
constexpr int kStripPadding = 12;
constexpr int kStripHeight = 22;
}  // namespace

RibbonStripButton::RibbonStripButton(Style style, QWidget* parent) : QToolButton(parent), m_style(style)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setToolButtonStyle(style == Style::collapse ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
}

void RibbonStripButton::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize RibbonStripButton::sizeHint() const
{
    if (m_style == Style::collapse)
        return {iconSize().width() + kStripPadding, kStripHeight};
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + kStripPadding, kStripHeight};
}

void RibbonStripButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void RibbonStripButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void RibbonStripButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_style == Style::file) {
        QColor fill = SystemPalette::color(SystemColor::controlAccent);
        if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, 4, 4);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        return;
    }
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemPalette::color(SystemColor::quaternaryLabel));
        painter.drawRoundedRect(frame, 4, 4);
    }
    if ((m_hovered && isEnabled()) || m_highlighted) {
        painter.setPen(QPen(SystemPalette::color(SystemColor::separator), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 4, 4);
    }
    if (m_style == Style::collapse) {
        icon().paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        return;
    }
    painter.setPen(SystemPalette::color(SystemColor::label));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace qv::explorerapp

#include "moc_RibbonStripButton.cpp"
