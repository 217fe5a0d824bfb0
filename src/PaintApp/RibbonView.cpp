#include "PaintApp/RibbonView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>

#include "PaintApp/PaintGlyph.h"
#include "PaintApp/RibbonGroupView.h"
#include "PaintApp/RibbonScrollArrow.h"
#include "PaintApp/RibbonSplitButton.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using namespace qv::paint;
using qv::ui::SystemColor;
using qv::ui::SystemPalette;
using Entries = QList<std::optional<PaintCommand>>;

namespace {

constexpr int kTabsHeight = int(RibbonLayout::tabsHeight);
constexpr int kBodyHeight = int(RibbonLayout::bodyHeight);

int tabIndex(RibbonTab tab)
{
    const auto tabs = qv::allCases<RibbonTab>();
    return int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
}

}  // namespace

RibbonView::RibbonView(qv::SteadyNow now, QWidget* parent) : QWidget(parent), m_now(std::move(now))
{
    setObjectName(QStringLiteral("ribbon"));
    setAccessibleName(L::string(QStringLiteral("paint.ribbon")));
    build();
}

RibbonView::~RibbonView()
{
    // Closing a ribbon shown as a window of its own takes the focus from the grid spacing field in ~QWidget, after
    // this part is gone: its editingFinished must not reach the ribbon's members then.
    if (m_gridSpacingField)
        m_gridSpacingField->disconnect(this);
    if (m_peek) {
        m_peek->removeEventFilter(this);
        delete m_peek.data();
    }
}

void RibbonView::build()
{
    m_tabStrip = new QWidget(this);
    m_tabStrip->setObjectName(QStringLiteral("ribbon.tabs"));
    auto* strip = new QHBoxLayout(m_tabStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    for (RibbonTab tab : qv::allCases<RibbonTab>()) {
        auto* button = new QToolButton(m_tabStrip);
        button->setObjectName(QStringLiteral("ribbon.tab.") + qv::rawString(tab));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFixedHeight(22);
        button->setFont(RibbonSplitButton::titleFont());
        // Presses and double clicks are read from the events themselves; a keyboard or accessibility click is
        // a single click.
        button->installEventFilter(this);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { tabClicked(tab, false); });
        strip->addWidget(button);
        m_tabButtons.append(button);
    }
    retitleTabs();
    selectStripTab(RibbonTab::home);

    m_collapseButton = new QToolButton(this);
    m_collapseButton->setObjectName(QStringLiteral("ribbon.collapse"));
    m_collapseButton->setAutoRaise(true);
    m_collapseButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_collapseButton->setFixedSize(22, 22);
    connect(m_collapseButton, &QAbstractButton::clicked, this, [this] { Q_EMIT collapseToggled(); });

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("ribbon.body"));
    m_bodyLayout = new QHBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_bodyLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_bodyLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    m_bodyScroll = new QScrollArea(this);
    m_bodyScroll->setObjectName(QStringLiteral("ribbon.bodyScroll"));
    m_bodyScroll->setAccessibleName(L::string(QStringLiteral("paint.ribbon")));
    m_bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyScroll->setFrameShape(QFrame::NoFrame);
    m_bodyScroll->viewport()->setAutoFillBackground(false);
    m_bodyScroll->setWidget(m_body);
    m_body->setAutoFillBackground(false);
    m_body->installEventFilter(this);

    m_scrollLeft = new RibbonScrollArrow(RibbonScrollArrow::Direction::left, this);
    m_scrollRight = new RibbonScrollArrow(RibbonScrollArrow::Direction::right, this);
    for (RibbonScrollArrow* arrow : {m_scrollLeft, m_scrollRight}) {
        arrow->hide();
        connect(arrow, &QAbstractButton::clicked, this, [this, arrow] { scrollArrowClicked(arrow); });
    }
    // The scroll bars are hidden but still follow the body's width and position.
    QScrollBar* bar = m_bodyScroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &RibbonView::updateScrollArrows);
    connect(bar, &QScrollBar::rangeChanged, this, &RibbonView::updateScrollArrows);

    setCollapsed(false);
    layoutChildren();
}

void RibbonView::retitleTabs()
{
    for (RibbonTab tab : qv::allCases<RibbonTab>()) {
        QToolButton* button = m_tabButtons[tabIndex(tab)];
        const QString title = L::string(titleKey(tab));
        button->setText(title);
        button->setAccessibleName(title);
    }
    m_tabStrip->adjustSize();
}

QToolButton* RibbonView::tabButton(RibbonTab tab) const
{
    return m_tabButtons.value(tabIndex(tab));
}

std::optional<RibbonTab> RibbonView::stripSelection() const
{
    for (RibbonTab tab : qv::allCases<RibbonTab>())
        if (m_tabButtons[tabIndex(tab)]->isChecked())
            return tab;
    return std::nullopt;
}

void RibbonView::selectStripTab(std::optional<RibbonTab> tab)
{
    const RibbonTab shown = tab.value_or(RibbonTab::home);
    for (RibbonTab t : qv::allCases<RibbonTab>())
        m_tabButtons[tabIndex(t)]->setChecked(t == shown);
}

QList<QWidget*> RibbonView::bodyItems() const
{
    QList<QWidget*> items;
    for (int i = 0; i < m_bodyLayout->count(); ++i)
        if (QWidget* w = m_bodyLayout->itemAt(i)->widget())
            items.append(w);
    return items;
}

void RibbonView::layoutChildren()
{
    m_tabStrip->adjustSize();
    m_tabStrip->move(6, 2);
    m_tabStrip->resize(m_tabStrip->sizeHint().width(), 22);
    m_collapseButton->move(width() - 8 - 22, 2);
    m_bodyScroll->setGeometry(4, kTabsHeight, std::max(0, width() - 8), kBodyHeight);
    m_body->resize(std::max(m_body->sizeHint().width(), m_bodyScroll->viewport()->width()), kBodyHeight);
    if (m_scrollLeft) {
        const QRect body = m_bodyScroll->geometry();
        m_scrollLeft->setGeometry(body.left(), body.top(), RibbonScrollArrow::arrowWidth, body.height());
        m_scrollRight->setGeometry(body.right() + 1 - RibbonScrollArrow::arrowWidth, body.top(),
                                   RibbonScrollArrow::arrowWidth, body.height());
        updateScrollArrows();
    }
}

QList<RibbonGroupView*> RibbonView::groupViews() const
{
    QList<RibbonGroupView*> groups;
    for (QWidget* item : bodyItems())
        if (auto* group = qobject_cast<RibbonGroupView*>(item))
            groups.append(group);
    return groups;
}

void RibbonView::updateScrollArrows()
{
    if (!m_scrollLeft)
        return;
    const auto shown =
        RibbonScrollArrow::visibility(m_bodyScroll->isHidden(), m_body->width(),
                                      m_bodyScroll->horizontalScrollBar()->value(), m_bodyScroll->viewport()->width());
    m_scrollLeft->setVisible(shown.left);
    m_scrollRight->setVisible(shown.right);
    if (shown.left)
        m_scrollLeft->raise();
    if (shown.right)
        m_scrollRight->raise();
}

void RibbonView::scrollArrowClicked(RibbonScrollArrow* arrow)
{
    QList<double> lefts;
    for (const RibbonGroupView* group : groupViews())
        lefts.append(group->x());
    QScrollBar* bar = m_bodyScroll->horizontalScrollBar();
    const double to = RibbonScrollArrow::target(arrow->direction(), bar->value(), m_bodyScroll->viewport()->width(),
                                                m_body->width(), lefts);
    const int value = int(std::lround(to));
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    if (m_scrollDuration <= std::chrono::milliseconds::zero()) {
        bar->setValue(value);
        return;
    }
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(int(std::min<qint64>(m_scrollDuration.count(), 10'000)));
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RibbonView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void RibbonView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), SystemPalette::color(SystemColor::controlBackground));
    const QColor separator = SystemPalette::color(SystemColor::separator);
    painter.fillRect(QRect(0, height() - 1, width(), 1), separator);
    painter.fillRect(QRect(0, kTabsHeight - 1, width(), 1), separator);
}

bool RibbonView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_peek && event->type() == QEvent::Hide) {
        peekClosedItself();
        return false;
    }
    if (watched == m_peek
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return pressThroughPeek(*static_cast<QMouseEvent*>(event));
    // New groups join the body's layout only once shown, after the rebuild: its width follows then, and with it
    // the scroll arrows.
    if (watched == m_body && event->type() == QEvent::LayoutRequest) {
        QMetaObject::invokeMethod(this, &RibbonView::layoutChildren, Qt::QueuedConnection);
        return false;
    }
    auto* button = qobject_cast<QToolButton*>(watched);
    const qsizetype index = button ? m_tabButtons.indexOf(button) : -1;
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        const RibbonTab clicked = qv::allCases<RibbonTab>()[index];
        m_lastTabPress = TabPress{clicked, mouse->timestamp(), mouse->globalPosition().toPoint()};
        // The strip shows the clicked tab at once, as a segmented control does; the gesture may put it back.
        selectStripTab(clicked);
        tabClicked(clicked, event->type() == QEvent::MouseButtonDblClick);
        return true;
    }
    case QEvent::MouseButtonRelease:
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// MARK: state push

void RibbonView::apply(const RibbonState& state)
{
    if (m_applied && *m_applied == state)
        return;
    const std::optional<RibbonState> previous = m_applied;
    m_applied = state;

    const RibbonTab shown = m_peekTab.value_or(state.activeTab);
    if (!m_builtTab || *m_builtTab != shown)
        rebuildBody(shown, m_peek && m_peekLayout ? m_peekLayout : m_bodyLayout);
    selectStripTab(shown);

    if (!previous || previous->isCollapsed != state.isCollapsed)
        setCollapsed(state.isCollapsed);

    const PaintCommandState& c = state.command;
    for (auto it = m_commandButtons.cbegin(); it != m_commandButtons.cend(); ++it) {
        const bool enabled = qv::paint::isEnabled(it.key(), c);
        it.value()->mainButton()->setEnabled(enabled);
        it.value()->arrowButton()->setEnabled(enabled);
    }
    for (auto it = m_toggleButtons.cbegin(); it != m_toggleButtons.cend(); ++it)
        it.value()->setEnabled(qv::paint::isEnabled(it.key(), c));
    if (RibbonSplitButton* select = m_commandButtons.value(PaintCommand::selectRectangle))
        select->setSelected(isSelection(state.tool));
    if (m_brushesButton) {
        m_brushesButton->setSelected(brushKindForTool(state.tool).has_value());
        m_brushesButton->mainButton()->setEnabled(!c.isBusy);
        m_brushesButton->arrowButton()->setEnabled(!c.isBusy);
    }
    for (RibbonSplitButton* button : std::as_const(m_menuButtons)) {
        button->mainButton()->setEnabled(!c.isBusy);
        button->arrowButton()->setEnabled(!c.isBusy);
    }
    for (RibbonFlatButton* cell : std::as_const(m_toolButtons))
        cell->setEnabled(!c.isBusy);
    if (m_shapesGallery)
        m_shapesGallery->setGalleryEnabled(!c.isBusy);
    if (m_colorsView)
        m_colorsView->setGroupEnabled(!c.isBusy);

    syncSelection();
    syncToggles();
    syncGridSpacing();
    if (m_gridSpacing)
        m_gridSpacing->setEnabled(!c.isBusy);

    if (m_colorsView) {
        m_colorsView->setActiveWell(state.activeWell);
        m_colorsView->well(ColorWell::primary)->set(state.color1, state.activeWell == ColorWell::primary);
        m_colorsView->well(ColorWell::secondary)->set(state.color2, state.activeWell == ColorWell::secondary);
        m_colorsView->grid()->setCustom(state.custom);
    }
}

void RibbonView::pushAgain()
{
    if (!m_applied)
        return;
    const RibbonState saved = *m_applied;
    m_applied.reset();
    apply(saved);
}

void RibbonView::syncSelection()
{
    if (!m_applied)
        return;
    for (auto it = m_toolButtons.cbegin(); it != m_toolButtons.cend(); ++it)
        it.value()->setOn(it.key() == m_applied->tool);
    if (m_shapesGallery)
        m_shapesGallery->setSelected(m_applied->shape);
}

void RibbonView::syncToggles()
{
    if (!m_applied)
        return;
    for (auto it = m_toggleButtons.cbegin(); it != m_toggleButtons.cend(); ++it)
        it.value()->setChecked(m_applied->isOn(it.key()).value_or(false));
}

// MARK: tabs, collapsing and the peek

void RibbonView::tabClicked(RibbonTab clicked, bool isDoubleClick)
{
    const RibbonTab active = m_applied ? m_applied->activeTab : RibbonTab::home;
    const bool collapsed = m_applied ? m_applied->isCollapsed : false;
    double sinceClose = std::numeric_limits<double>::infinity();
    if (m_lastSelfClosedPeek)
        sinceClose = std::chrono::duration<double>(m_now() - m_lastSelfClosedPeek->at).count();
    const PaintRules::TabClickResult result =
        PaintRules::ribbonTabClick(clicked, active, collapsed, isDoubleClick, m_peekTab,
                                   m_lastSelfClosedPeek ? std::optional(m_lastSelfClosedPeek->tab) : std::nullopt,
                                   sinceClose, m_expandedByLastClick);
    m_expandedByLastClick = result.expandedByLastClick;

    using Kind = PaintRules::RibbonTabGesture::Kind;
    const PaintRules::RibbonTabGesture& gesture = result.action;
    switch (gesture.kind) {
    case Kind::fileMenu:
        selectStripTab(active);
        popUpFileMenu();
        break;
    case Kind::select:
        if (gesture.tab)
            Q_EMIT tabSelected(*gesture.tab);
        break;
    case Kind::expand:
        closePeek(false);
        Q_EMIT collapseToggled();
        if (gesture.tab)
            Q_EMIT tabSelected(*gesture.tab);
        break;
    case Kind::collapse:
        Q_EMIT collapseToggled();
        break;
    case Kind::closePeek:
        m_lastSelfClosedPeek.reset();
        closePeek(true);
        selectStripTab(active);
        break;
    case Kind::openPeek:
        m_lastSelfClosedPeek.reset();
        peekAt(clicked);
        break;
    case Kind::none:
        break;
    }
}

void RibbonView::setCollapsed(bool collapsed)
{
    if (!collapsed)
        closePeek(false);
    m_collapsed = collapsed;
    m_bodyScroll->setHidden(collapsed);
    setFixedHeight(collapsed ? collapsedHeight : expandedHeight);
    updateScrollArrows();
    const QString symbol = collapsed ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up");
    const Glyph chevron = PaintGlyph::symbol(symbol, 9).value_or(PaintGlyph::chevron());
    m_collapseButton->setIcon(chevron.icon());
    m_collapseButton->setIconSize(QSize(9, 9));
    const QString title =
        L::string(collapsed ? QStringLiteral("paint.ribbon.expand") : QStringLiteral("paint.ribbon.collapse"));
    m_collapseButton->setAccessibleName(title);
    setRerurToolTip(m_collapseButton, title);
}

void RibbonView::peekAt(RibbonTab tab)
{
    closePeek(false);
    auto* peek = new QFrame(this, Qt::Popup);
    peek->setObjectName(QStringLiteral("ribbon.peek"));
    peek->setAccessibleName(L::string(titleKey(tab)));
    peek->setFrameShape(QFrame::NoFrame);
    auto* stack = new QHBoxLayout(peek);
    stack->setContentsMargins(4, 0, 4, 0);
    stack->setSpacing(0);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_peek = peek;
    m_peekLayout = stack;
    m_peekTab = tab;
    rebuildBody(tab, stack);
    peek->resize(std::min(peek->sizeHint().width(), width()), kBodyHeight);
    selectStripTab(tab);
    pushAgain();
    peek->move(m_tabStrip->mapToGlobal(QPoint(0, m_tabStrip->height())));
    // Watched only once shown, so that the first hide is the popup closing.
    peek->show();
    peek->installEventFilter(this);
}

void RibbonView::closePeek(bool reselecting)
{
    if (!m_peek)
        return;
    QFrame* peek = m_peek;
    m_peek = nullptr;
    m_peekLayout = nullptr;
    m_peekTab.reset();
    // The ribbon's own closing is no self-closing: the filter goes before the popup hides.
    peek->removeEventFilter(this);
    peek->hide();
    peek->deleteLater();
    if (m_applied) {
        rebuildBody(m_applied->activeTab, m_bodyLayout);
        pushAgain();
        if (reselecting)
            selectStripTab(m_applied->activeTab);
    }
}

void RibbonView::closePeekAfterAction()
{
    if (!m_peek)
        return;
    QTimer::singleShot(0, this, [this] { closePeek(true); });
}

bool RibbonView::pressThroughPeek(const QMouseEvent& press)
{
    if (press.button() != Qt::LeftButton || !m_lastTabPress)
        return false;
    const QPoint global = press.globalPosition().toPoint();
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_tabButtons.size(); ++i) {
        QToolButton* button = m_tabButtons[i];
        if (button->isVisible() && button->rect().contains(button->mapFromGlobal(global)))
            index = i;
    }
    if (index < 0)
        return false;
    const RibbonTab tab = qv::allCases<RibbonTab>()[index];
    // The popup grabbed the pointer after the first press, so the second never reaches the tab, and the window
    // system's double-click timing has to be applied here.
    const QStyleHints* hints = QGuiApplication::styleHints();
    const quint64 interval = quint64(std::max(0, hints->mouseDoubleClickInterval()));
    const int distance = std::max(1, hints->mouseDoubleClickDistance());
    const TabPress first = *m_lastTabPress;
    const bool doubled = first.tab == tab && press.timestamp() >= first.timestamp
                         && press.timestamp() - first.timestamp <= interval
                         && (global - first.globalPosition).manhattanLength() <= distance;
    if (!doubled)
        return false;
    m_lastTabPress.reset();
    // Closed by the ribbon, not by itself: the click is the tab's.
    closePeek(false);
    selectStripTab(tab);
    tabClicked(tab, true);
    return true;
}

void RibbonView::peekClosedItself()
{
    if (m_peekTab)
        m_lastSelfClosedPeek = ClosedPeek{*m_peekTab, m_now()};
    closePeek(true);
}

}  // namespace qv::paintapp

#include "moc_RibbonView.cpp"
