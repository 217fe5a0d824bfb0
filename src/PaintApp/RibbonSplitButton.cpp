#include "PaintApp/RibbonSplitButton.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QMenu>

#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::paintapp {

RibbonSplitButton::RibbonSplitButton(const QString& title, const Glyph& image, Size size, bool hasMenu, bool menuOnly,
                                     QWidget* parent)
    : QWidget(parent), m_size(size), m_menuOnly(menuOnly)
{
    // Made in this order so that Tab reaches the button, then its arrow, and Shift+Tab goes back the same way.
    m_main = new RibbonFlatButton(RibbonFlatButton::Kind::pushOnOff, this);
    m_main->setObjectName(QStringLiteral("main"));
    m_arrow = new RibbonFlatButton(RibbonFlatButton::Kind::momentary, this);
    m_arrow->setObjectName(QStringLiteral("arrow"));

    const QFont font = titleFont();
    m_main->setLayout(size == Size::large ? RibbonFlatButton::Layout::large : RibbonFlatButton::Layout::compact);
    m_main->setText(title);
    m_main->setFont(font);
    if (!image.isNull()) {
        m_main->setIcon(image.icon());
        m_main->setIconSize(image.size().toSize());
    }
    m_main->setToolButtonStyle(size == Size::large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    m_main->setAccessibleName(title);
    setRerurToolTip(m_main, title);
    connect(m_main, &QAbstractButton::clicked, this, &RibbonSplitButton::primaryClicked);

    const int mainWidth = size == Size::large ? largeWidth(title, font) : m_main->sizeHint().width();
    const int mainHeight = size == Size::small ? smallHeight : hasMenu ? largeMainHeightWithMenu : largeHeight;
    m_main->setFixedSize(mainWidth, mainHeight);

    QBoxLayout* layout = new QBoxLayout(size == Size::large ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_main);

    if (!hasMenu) {
        m_arrow->hide();
        setFixedSize(mainWidth, mainHeight);
        return;
    }
    const Glyph chevron = PaintGlyph::symbol(QStringLiteral("chevron.down"), 9).value_or(PaintGlyph::chevron());
    m_arrow->setIcon(chevron.icon());
    m_arrow->setIconSize(QSize(9, 9));
    m_arrow->setAccessibleName(L::string(QStringLiteral("paint.ribbon.menuOf")).arg(title));
    connect(m_arrow, &QAbstractButton::clicked, this, [this] { popUpMenu(m_main); });
    if (size == Size::large) {
        m_arrow->setFixedSize(mainWidth, arrowExtent);
        setFixedSize(mainWidth, largeHeight);
    } else {
        m_arrow->setFixedSize(arrowExtent, smallHeight);
        setFixedSize(mainWidth + arrowExtent, smallHeight);
    }
    layout->addWidget(m_arrow);
}

int RibbonSplitButton::largeWidth(const QString& title, const QFont& font)
{
    const qreal text = QFontMetricsF(font).horizontalAdvance(title);
    return std::max(int(std::ceil(text)) + 12, 56);
}

QFont RibbonSplitButton::titleFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

void RibbonSplitButton::setSelected(bool selected)
{
    m_selected = selected;
    m_main->setOn(selected);
}

void RibbonSplitButton::setMenuFactory(MenuFactory factory)
{
    m_makeMenu = std::move(factory);
}

void RibbonSplitButton::popUpMenu(QWidget* anchor)
{
    if (!m_makeMenu || !anchor)
        return;
    std::unique_ptr<QMenu> made = m_makeMenu();
    if (!made)
        return;
    QMenu* menu = made.release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 2)));
    Q_EMIT menuShown(menu);
}

void RibbonSplitButton::primaryClicked()
{
    // The click toggled the push on / push off part; the on state belongs to the owner.
    m_main->setOn(m_selected);
    if (m_menuOnly)
        popUpMenu(m_main);
    else
        Q_EMIT primaryTriggered();
}

}  // namespace qv::paintapp

#include "moc_RibbonSplitButton.cpp"
