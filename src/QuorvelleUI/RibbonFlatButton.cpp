#include "QuorvelleUI/RibbonFlatButton.h"

#include <cmath>

#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::ui {

RibbonFlatButton::RibbonFlatButton(Kind kind, QWidget* parent) : QToolButton(parent)
{
    setCheckable(kind == Kind::pushOnOff);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void RibbonFlatButton::setLayout(Layout layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    updateGeometry();
    update();
}

void RibbonFlatButton::setOn(bool on)
{
    // QAbstractButton::setChecked leaves an unchanged button alone, so equal states cost no redraw.
    if (isCheckable())
        setChecked(on);
}

void RibbonFlatButton::setShowsChevron(bool shows)
{
    if (m_showsChevron == shows)
        return;
    m_showsChevron = shows;
    updateGeometry();
    update();
}

namespace {

qreal chevronSize(const QFont& font)
{
    return 0.7 * QFontInfo(font).pointSizeF();
}

}  // namespace

QRect RibbonFlatButton::largeImageRect() const
{
    if (icon().isNull())
        return QRect(0, 5, width(), 0);
    const QSize image = icon().actualSize(iconSize());
    return QRect(int(std::round((width() - image.width()) / 2.0)), 5, image.width(), image.height());
}

QRect RibbonFlatButton::largeTitleRect() const
{
    const int height = int(std::ceil(QFontMetricsF(font()).height()));
    const int top = icon().isNull() ? 5 : largeImageRect().bottom() + 1 + 2;
    return QRect(2, top, width() - 4, height);
}

QSize RibbonFlatButton::sizeHint() const
{
    const QSize image = icon().isNull() ? QSize() : icon().actualSize(iconSize());
    const QFontMetrics metrics(font());
    const bool showsText = toolButtonStyle() != Qt::ToolButtonIconOnly && !text().isEmpty();
    if (m_layout == Layout::large)
        return QSize(std::max(image.width(), metrics.horizontalAdvance(text())) + 12,
                     5 + image.height() + 2 + metrics.height() + 4);
    int w = image.width() + 8;
    if (showsText)
        w += metrics.horizontalAdvance(text()) + (image.isEmpty() ? 0 : 4);
    if (m_showsChevron)
        w += int(std::ceil(chevronSize(font()))) + 2;
    return QSize(std::max(w, 16), std::max(image.height() + 6, 22));
}

void RibbonFlatButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void RibbonFlatButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void RibbonFlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        QColor tint = SystemPalette::color(SystemColor::controlAccent);
        tint.setAlphaF(0.2f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(frame, 5, 5);
    }
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemPalette::color(SystemColor::quaternaryLabel));
        painter.drawRoundedRect(frame, 5, 5);
    }
    // The border shows only while the pointer is inside; the keyboard's place is shown by a ring in the accent colour.
    if (hasFocus()) {
        painter.setPen(QPen(SystemPalette::color(SystemColor::controlAccent), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    } else if (m_hovered && isEnabled()) {
        painter.setPen(QPen(SystemPalette::color(SystemColor::separator), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 5, 5);
    }

    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    QColor textColour = SystemPalette::color(SystemColor::label);
    if (!isEnabled())
        textColour.setAlphaF(textColour.alphaF() * 0.35f);
    painter.setPen(textColour);
    painter.setFont(font());
    const bool showsText = toolButtonStyle() != Qt::ToolButtonIconOnly && !text().isEmpty();

    if (m_layout == Layout::large) {
        if (!icon().isNull())
            icon().paint(&painter, largeImageRect(), Qt::AlignCenter, mode);
        if (showsText)
            painter.drawText(largeTitleRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
        return;
    }
    const QSize image = icon().isNull() ? QSize() : icon().actualSize(iconSize());
    if (!showsText) {
        if (!image.isEmpty())
            icon().paint(&painter, rect(), Qt::AlignCenter, mode);
        return;
    }
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int gap = image.isEmpty() ? 0 : 4;
    const int chevron = m_showsChevron ? int(std::ceil(chevronSize(font()))) + 2 : 0;
    int x = (width() - image.width() - gap - textWidth - chevron) / 2;
    if (!image.isEmpty()) {
        icon().paint(&painter, QRect(x, (height() - image.height()) / 2, image.width(), image.height()),
                     Qt::AlignCenter, mode);
        x += image.width() + gap;
    }
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (m_showsChevron) {
        const QColor colour = isEnabled() ? SystemPalette::color(SystemColor::secondaryLabel)
                                          : SystemPalette::color(SystemColor::disabledControlText);
        const qreal size = chevronSize(font());
        SymbolImages::draw(painter, QStringLiteral("chevron.down"),
                           QPointF(x + textWidth + 2 + size / 2, height() / 2.0), size, colour);
    }
}

}  // namespace qv::ui

#include "moc_RibbonFlatButton.cpp"
