#include "QuorvelleUI/PanelTitleBar.h"

#include <algorithm>
#include <utility>

#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::ui {

namespace {

constexpr int kButtonSide = 16;
constexpr int kButtonTrailing = 8;
constexpr int kLabelLeading = 28;
constexpr int kLabelGap = 4;

}  // namespace

PanelTitleBar::PanelTitleBar(const QString& title, const QString& closeTitle, QWidget* parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("panelTitleBar"));
    setAccessibleName(title);
    setFixedHeight(height);
    setCursor(Qt::OpenHandCursor);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("panelTitleBar.title"));
    m_label->setAccessibleName(title);
    // Clicks on the title belong to the bar.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, SystemPalette::color(SystemColor::secondaryLabel));
    m_label->setPalette(palette);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("panelTitleBar.close"));
    m_close->setAccessibleName(closeTitle);
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(SymbolImages::icon(QStringLiteral("xmark")));
    m_close->setIconSize(QSize(kButtonSide, kButtonSide));
    m_close->setCursor(Qt::OpenHandCursor);
    setRerurToolTip(m_close, closeTitle);
    connect(m_close, &QToolButton::clicked, this, &PanelTitleBar::closeRequested);

    layOut();
}

void PanelTitleBar::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(title);
    m_label->setAccessibleName(title);
    layOut();
}

void PanelTitleBar::setCloseTitle(const QString& closeTitle)
{
    m_close->setAccessibleName(closeTitle);
    setRerurToolTip(m_close, closeTitle);
}

QString PanelTitleBar::shownTitle() const
{
    return m_label->text();
}

QSize PanelTitleBar::sizeHint() const
{
    return QSize(kLabelLeading * 2 + m_label->fontMetrics().horizontalAdvance(m_title), height);
}

void PanelTitleBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void PanelTitleBar::layOut()
{
    const int w = width();
    m_close->setGeometry(w - kButtonTrailing - kButtonSide, (height - kButtonSide) / 2, kButtonSide, kButtonSide);
    // Centred on the whole bar, so the room is the same on both sides: up to the leading margin on the left, up
    // to the gap before the button on the right.
    const int rightLimit = w - kButtonTrailing - kButtonSide - kLabelGap;
    const int halfRoom = std::max(0, std::min(w / 2 - kLabelLeading, rightLimit - w / 2));
    const QFontMetrics metrics = m_label->fontMetrics();
    const QString shown = metrics.elidedText(m_title, Qt::ElideRight, halfRoom * 2);
    m_label->setText(shown);
    const int labelWidth = std::min(halfRoom * 2, metrics.horizontalAdvance(shown));
    m_label->setGeometry(w / 2 - labelWidth / 2, 0, labelWidth, height);
}

void PanelTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    // An override-redirect window has no window manager to move it.
    const bool managed = !(top->windowFlags() & Qt::X11BypassWindowManagerHint);
    if (managed && handle && handle->startSystemMove())
        return;
    m_dragOffset = event->globalPosition().toPoint() - top->pos();
}

void PanelTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragOffset) {
        event->ignore();
        return;
    }
    event->accept();
    window()->move(event->globalPosition().toPoint() - *m_dragOffset);
}

void PanelTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (std::exchange(m_dragOffset, std::nullopt))
        Q_EMIT dragEnded();
}

void PanelTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Neither zooms nor minimises, and the window behind never sees it.
    event->accept();
}

}  // namespace qv::ui

#include "moc_PanelTitleBar.cpp"
