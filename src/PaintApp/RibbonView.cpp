#include "PaintApp/RibbonView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include "PaintApp/PaintGlyph.h"
#include "PaintApp/RibbonColorsView.h"
#include "PaintApp/RibbonFlatButton.h"
#include "PaintApp/RibbonGroupView.h"
#include "PaintApp/RibbonScrollArrow.h"
#include "PaintApp/RibbonShapesGallery.h"
#include "PaintApp/RibbonSplitButton.h"
#include "PaintApp/RibbonStepper.h"
#include "PaintApp/RibbonThicknessSlider.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using namespace qv::paint;
using qv::ui::SystemColor;
using qv::ui::SystemPalette;
using Entries = QList<std::optional<PaintCommand>>;

namespace {

constexpr int kTabsHeight = int(RibbonLayout::tabsHeight);
constexpr int kBodyHeight = int(RibbonLayout::bodyHeight);

template <typename E>
QString raw(E value)
{
    const std::string_view name = qv::rawValue(value);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template <typename E>
std::optional<E> named(const QVariant& data)
{
    if (data.typeId() != QMetaType::QString)
        return std::nullopt;
    return qv::enumFromString<E>(data.toString());
}

int tabIndex(RibbonTab tab)
{
    const auto tabs = qv::allCases<RibbonTab>();
    return int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
}

bool isMarked(PaintCommand command, const RibbonState& state)
{
    if (command == PaintCommand::selectRectangle)
        return state.tool == PaintToolKind::rectSelect;
    if (command == PaintCommand::selectFreeform)
        return state.tool == PaintToolKind::freeSelect;
    return state.isOn(command).value_or(false);
}

bool isMarkable(PaintCommand command)
{
    return command == PaintCommand::selectRectangle || command == PaintCommand::selectFreeform || isToggle(command);
}

QFont titleFont()
{
    return RibbonSplitButton::titleFont();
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
        button->setObjectName(QStringLiteral("ribbon.tab.") + raw(tab));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFixedHeight(22);
        button->setFont(titleFont());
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

// MARK: building

void RibbonView::rebuildBody(RibbonTab tab, QHBoxLayout* target)
{
    while (QLayoutItem* item = target->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A control may be reporting the click that led here: it goes once the event is over.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_commandButtons.clear();
    m_toggleButtons.clear();
    m_toolButtons.clear();
    m_menuButtons.clear();
    m_shapesGallery = nullptr;
    m_brushesButton = nullptr;
    m_colorsView = nullptr;
    m_gridSpacing = nullptr;
    m_gridSpacingField = nullptr;
    m_gridSpacingStepper = nullptr;
    m_builtTab = tab;

    const QList<RibbonGroup> groups = RibbonLayout::groups(tab);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        target->addWidget(makeGroup(groups[i]), 0, Qt::AlignTop);
        if (i + 1 < groups.size()) {
            auto* separator = new QFrame;
            separator->setObjectName(QStringLiteral("ribbon.separator"));
            separator->setFixedSize(1, 74);
            separator->setAutoFillBackground(true);
            QPalette palette = separator->palette();
            palette.setColor(QPalette::Window, SystemPalette::color(SystemColor::separator));
            separator->setPalette(palette);
            target->addWidget(separator, 0, Qt::AlignTop);
        }
    }
    if (target == m_bodyLayout) {
        m_body->adjustSize();
        layoutChildren();
        m_bodyScroll->horizontalScrollBar()->setValue(0);
        m_bodyScroll->verticalScrollBar()->setValue(0);
    }
}

RibbonGroupView* RibbonView::makeGroup(const RibbonGroup& group)
{
    auto* box = new RibbonGroupView(L::string(group.titleKey));
    box->setObjectName(QStringLiteral("ribbon.group.") + group.titleKey.section(QLatin1Char('.'), -1));
    QList<QWidget*> pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        box->addSmallButtons(pending);
        pending.clear();
    };
    const auto addLarge = [&](QWidget* control) {
        flush();
        box->content()->addWidget(control, 0, Qt::AlignTop);
    };
    using Kind = RibbonItem::Kind;
    for (const RibbonItem& item : group.items) {
        switch (item.kind) {
        case Kind::button:
            if (!item.command)
                break;
            if (isToggle(*item.command))
                pending.append(makeCheckbox(*item.command));
            else if (item.isLarge())
                addLarge(makeButton(*item.command, true, std::nullopt));
            else
                pending.append(makeButton(*item.command, false, std::nullopt));
            break;
        case Kind::splitButton:
            if (!item.command)
                break;
            if (item.isLarge())
                addLarge(makeButton(*item.command, true, item.menu));
            else
                pending.append(makeButton(*item.command, false, item.menu));
            break;
        case Kind::menuButton:
            pending.append(makeMenuButton(item.titleKey, item.menu));
            break;
        case Kind::toolPicker:
            addLarge(makeToolPicker(item.tools));
            break;
        case Kind::gallery:
            if (item.gallery == RibbonGallery::brushes)
                addLarge(makeBrushesButton());
            else if (item.gallery == RibbonGallery::shapes)
                addLarge(makeShapesGallery());
            break;
        case Kind::outlinePicker:
            pending.append(makeOutlineButton());
            break;
        case Kind::fillPicker:
            pending.append(makeFillButton());
            break;
        case Kind::sizePicker:
            addLarge(makeSizeButton());
            break;
        case Kind::colors:
            addLarge(makeColorsView());
            break;
        case Kind::gridSpacing:
            pending.append(makeGridSpacingControl());
            break;
        }
    }
    flush();
    return box;
}

RibbonSplitButton* RibbonView::makeButton(PaintCommand command, bool large, std::optional<Entries> menu)
{
    const QString title = command == PaintCommand::selectRectangle ? L::string(QStringLiteral("paint.command.select"))
                                                                   : L::string(titleKey(command));
    auto* button = new RibbonSplitButton(title, PaintGlyph::image(command, large ? 24 : 16),
                                         large ? RibbonSplitButton::Size::large : RibbonSplitButton::Size::small,
                                         menu.has_value(), false);
    button->setObjectName(QStringLiteral("ribbon.command.") + raw(command));
    button->setAccessibleName(title);
    connect(button, &RibbonSplitButton::primaryTriggered, this, [this, command] {
        closePeekAfterAction();
        Q_EMIT commandTriggered(command);
    });
    if (menu) {
        const QPointer<RibbonView> self(this);
        button->setMenuFactory(
            [self, entries = *menu] { return self ? self->commandMenu(entries) : std::make_unique<QMenu>(); });
    }
    m_commandButtons.insert(command, button);
    return button;
}

RibbonSplitButton* RibbonView::makeMenuButton(const QString& titleKey, const Entries& menu)
{
    PaintCommand first = PaintCommand::rotateRight;
    for (const std::optional<PaintCommand>& entry : menu)
        if (entry) {
            first = *entry;
            break;
        }
    const QString title = L::string(titleKey);
    auto* button =
        new RibbonSplitButton(title, PaintGlyph::image(first, 16), RibbonSplitButton::Size::small, true, true);
    button->setObjectName(QStringLiteral("ribbon.menu.") + titleKey.section(QLatin1Char('.'), -1));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self, menu] { return self ? self->commandMenu(menu) : std::make_unique<QMenu>(); });
    m_menuButtons.append(button);
    return button;
}

QCheckBox* RibbonView::makeCheckbox(PaintCommand command)
{
    const QString title = L::string(titleKey(command));
    auto* box = new QCheckBox(title);
    box->setObjectName(QStringLiteral("ribbon.toggle.") + raw(command));
    box->setAccessibleName(title);
    box->setFont(titleFont());
    box->setFixedHeight(22);
    setRerurToolTip(box, title);
    connect(box, &QAbstractButton::clicked, this, [this, command] {
        Q_EMIT commandTriggered(command);
        // The box shows the pushed state until the owner pushes another.
        syncToggles();
        closePeekAfterAction();
    });
    m_toggleButtons.insert(command, box);
    return box;
}

QWidget* RibbonView::makeToolPicker(const QList<PaintToolKind>& tools)
{
    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("ribbon.tools"));
    picker->setAccessibleName(L::string(QStringLiteral("paint.ribbon.group.tools")));
    auto* outer = new QVBoxLayout(picker);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    outer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (qsizetype start = 0; start < tools.size(); start += RibbonLayout::toolColumns) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        row->setAlignment(Qt::AlignLeft);
        for (qsizetype i = start; i < std::min<qsizetype>(start + RibbonLayout::toolColumns, tools.size()); ++i) {
            const PaintToolKind tool = tools[i];
            auto* cell = new RibbonFlatButton(RibbonFlatButton::Kind::pushOnOff, picker);
            cell->setObjectName(QStringLiteral("ribbon.tool.") + raw(tool));
            const QString title = L::string(labelKey(tool));
            cell->setIcon(PaintGlyph::image(tool, 16).icon());
            cell->setIconSize(QSize(16, 16));
            cell->setAccessibleName(title);
            setRerurToolTip(cell, title);
            cell->setFixedSize(24, 22);
            connect(cell, &QAbstractButton::clicked, this, [this, tool] {
                Q_EMIT toolSelected(tool);
                syncSelection();
                closePeekAfterAction();
            });
            row->addWidget(cell);
            m_toolButtons.insert(tool, cell);
        }
        outer->addLayout(row);
    }
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return picker;
}

RibbonSplitButton* RibbonView::makeBrushesButton()
{
    const QString title = L::string(QStringLiteral("paint.ribbon.brushes"));
    auto* button = new RibbonSplitButton(title, PaintGlyph::image(PaintToolKind::brush, 24),
                                         RibbonSplitButton::Size::large, true, true);
    button->setObjectName(QStringLiteral("ribbon.brushes"));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self] { return self ? self->brushesMenu() : std::make_unique<QMenu>(); });
    m_brushesButton = button;
    return button;
}

RibbonShapesGallery* RibbonView::makeShapesGallery()
{
    auto* gallery = new RibbonShapesGallery;
    connect(gallery, &RibbonShapesGallery::shapeSelected, this, [this](ShapeKind shape) {
        Q_EMIT shapeSelected(shape);
        syncSelection();
        closePeekAfterAction();
    });
    m_shapesGallery = gallery;
    return gallery;
}

RibbonSplitButton* RibbonView::makeOutlineButton()
{
    const QString title = L::string(QStringLiteral("paint.ribbon.outline"));
    auto* button = new RibbonSplitButton(title, PaintGlyph::image(ShapeKind::rectangle, 16),
                                         RibbonSplitButton::Size::small, true, true);
    button->setObjectName(QStringLiteral("ribbon.outline"));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self] { return self ? self->outlineMenu() : std::make_unique<QMenu>(); });
    m_menuButtons.append(button);
    return button;
}

RibbonSplitButton* RibbonView::makeFillButton()
{
    const QString title = L::string(QStringLiteral("paint.ribbon.fill"));
    auto* button = new RibbonSplitButton(title, PaintGlyph::image(PaintToolKind::fill, 16),
                                         RibbonSplitButton::Size::small, true, true);
    button->setObjectName(QStringLiteral("ribbon.fill"));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self] { return self ? self->fillMenu() : std::make_unique<QMenu>(); });
    m_menuButtons.append(button);
    return button;
}

RibbonSplitButton* RibbonView::makeSizeButton()
{
    const QString title = L::string(QStringLiteral("paint.ribbon.size"));
    auto* button =
        new RibbonSplitButton(title, PaintGlyph::thicknessSample(5, 40), RibbonSplitButton::Size::large, true, true);
    button->setObjectName(QStringLiteral("ribbon.size"));
    button->setAccessibleName(title);
    const QPointer<RibbonView> self(this);
    button->setMenuFactory([self] { return self ? self->sizeMenu() : std::make_unique<QMenu>(); });
    m_menuButtons.append(button);
    return button;
}

RibbonColorsView* RibbonView::makeColorsView()
{
    auto* colors = new RibbonColorsView;
    // A well choice leaves a peek open; a colour or a button closes it.
    connect(colors, &RibbonColorsView::wellSelected, this, &RibbonView::wellSelected);
    connect(colors, &RibbonColorsView::colorPicked, this, [this](RGBA color, ColorWell well) {
        Q_EMIT colorPicked(color, well);
        closePeekAfterAction();
    });
    connect(colors, &RibbonColorsView::editColorsRequested, this, [this] {
        closePeekAfterAction();
        Q_EMIT editColorsRequested();
    });
    connect(colors, &RibbonColorsView::pickScreenColorRequested, this, [this] {
        closePeekAfterAction();
        Q_EMIT commandTriggered(PaintCommand::pickScreenColor);
    });
    m_colorsView = colors;
    return colors;
}

QWidget* RibbonView::makeGridSpacingControl()
{
    auto* control = new QWidget;
    control->setObjectName(QStringLiteral("ribbon.gridSpacing"));
    control->setAccessibleName(L::string(QStringLiteral("paint.ribbon.gridSpacing")));
    control->setFixedHeight(22);
    QFont small = font();
    small.setPointSizeF(11);
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto* label = new QLabel(L::string(QStringLiteral("paint.ribbon.gridSpacing")));
    label->setObjectName(QStringLiteral("ribbon.gridSpacing.label"));
    label->setFont(small);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("ribbon.gridSpacing.field"));
    field->setAccessibleName(label->text());
    field->setFont(small);
    field->setAlignment(Qt::AlignCenter);
    field->setPlaceholderText(L::string(QStringLiteral("paint.gridSpacing.auto")));
    // Wide enough for the placeholder and the largest step in this language's digits, with the frame and the
    // field's own margins: a fixed width cut "Auto" to "A…".
    const QFontMetrics fieldMetrics(small);
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    const int widest = std::max(fieldMetrics.horizontalAdvance(field->placeholderText()),
                                fieldMetrics.horizontalAdvance(QStringLiteral("0000")));
    field->setFixedWidth(std::max(40, widest + 2 * frame + 2 * 2 + 4));
    auto* unit = new QLabel(L::string(QStringLiteral("paint.gridSpacing.unit")));
    unit->setObjectName(QStringLiteral("ribbon.gridSpacing.unit"));
    unit->setFont(small);
    auto* stepper = new RibbonStepper;
    stepper->setObjectName(QStringLiteral("ribbon.gridSpacing.stepper"));
    stepper->setAccessibleName(label->text());
    const QString tip = L::string(QStringLiteral("paint.ribbon.gridSpacing.tip"));
    field->setToolTip(tip);
    stepper->setToolTip(tip);
    row->addWidget(label);
    row->addWidget(field);
    row->addWidget(unit);
    row->addWidget(stepper);
    connect(field, &QLineEdit::returnPressed, this, [this] { gridSpacingTyped(); });
    connect(field, &QLineEdit::editingFinished, this, [this] { syncGridSpacing(); });
    connect(stepper, &RibbonStepper::stepped, this, [this](int direction) { gridSpacingStepped(direction); });
    m_gridSpacing = control;
    m_gridSpacingField = field;
    m_gridSpacingStepper = stepper;
    syncGridSpacing();
    return control;
}

void RibbonView::syncGridSpacing()
{
    if (!m_applied || !m_gridSpacingField || m_gridSpacingField->hasFocus())
        return;
    const std::optional<int> step = m_applied->gridSpacing.fixedStep();
    m_gridSpacingField->setText(step ? QString::number(*step) : QString());
}

void RibbonView::gridSpacingTyped()
{
    if (!m_gridSpacingField)
        return;
    const QString text = m_gridSpacingField->text().trimmed();
    if (text.isEmpty()) {
        Q_EMIT gridSpacingChanged(GridSpacing::automatic());
    } else {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const qint64 n = whole.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        if (ok)
            Q_EMIT gridSpacingChanged(GridSpacing::step(n));
    }
    // Typing is over: the field shows the pushed spacing again.
    m_gridSpacingField->clearFocus();
    syncGridSpacing();
}

void RibbonView::gridSpacingStepped(int direction)
{
    if (direction == 0)
        return;
    std::optional<int> base = m_applied ? m_applied->gridSpacing.fixedStep() : std::nullopt;
    if (!base)
        base = m_autoGridStep ? m_autoGridStep() : 1;
    Q_EMIT gridSpacingChanged(GridSpacing::step(qint64(*base) + direction));
}

// MARK: menus

std::unique_ptr<QMenu> RibbonView::commandMenu(const Entries& entries) const
{
    const RibbonState state = m_applied.value_or(RibbonState());
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("ribbon.commandMenu"));
    const QPointer<RibbonView> self(const_cast<RibbonView*>(this));
    for (const std::optional<PaintCommand>& entry : entries) {
        if (!entry) {
            menu->addSeparator();
            continue;
        }
        const PaintCommand command = *entry;
        QAction* action = menu->addAction(PaintGlyph::image(command, 16).icon(), L::string(titleKey(command)));
        action->setData(raw(command));
        action->setEnabled(qv::paint::isEnabled(command, state.command));
        if (isMarkable(command)) {
            action->setCheckable(true);
            action->setChecked(isMarked(command, state));
        }
        QObject::connect(action, &QAction::triggered, menu.get(), [self, action] {
            const std::optional<PaintCommand> chosen = named<PaintCommand>(action->data());
            if (!self || !chosen)
                return;
            Q_EMIT self->commandTriggered(*chosen);
            self->closePeekAfterAction();
        });
    }
    return menu;
}

std::unique_ptr<QMenu> RibbonView::choiceMenu(const QString& offKey, std::optional<ShapeTexture> selected,
                                              bool outline) const
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(outline ? QStringLiteral("ribbon.outline.menu") : QStringLiteral("ribbon.fill.menu"));
    const QPointer<RibbonView> self(const_cast<RibbonView*>(this));
    const auto report = [self, outline](QAction* action) {
        return [self, outline, action] {
            if (!self)
                return;
            const std::optional<ShapeTexture> texture = named<ShapeTexture>(action->data());
            if (outline)
                Q_EMIT self->outlineChanged(texture);
            else
                Q_EMIT self->fillChanged(texture);
            self->closePeekAfterAction();
        };
    };
    QAction* off = menu->addAction(L::string(offKey));
    off->setCheckable(true);
    off->setChecked(!selected);
    QObject::connect(off, &QAction::triggered, menu.get(), report(off));
    menu->addSeparator();
    for (ShapeTexture texture : qv::allCases<ShapeTexture>()) {
        QAction* action = menu->addAction(PaintGlyph::textureSample(texture).icon(), L::string(titleKey(texture)));
        action->setData(raw(texture));
        action->setCheckable(true);
        action->setChecked(selected && *selected == texture);
        QObject::connect(action, &QAction::triggered, menu.get(), report(action));
    }
    return menu;
}

std::unique_ptr<QMenu> RibbonView::outlineMenu() const
{
    std::optional<ShapeTexture> selected = ShapeTexture::solid;
    if (m_applied)
        selected = m_applied->outline ? std::optional(m_applied->outlineTexture) : std::nullopt;
    return choiceMenu(QStringLiteral("paint.ribbon.noOutline"), selected, true);
}

std::unique_ptr<QMenu> RibbonView::fillMenu() const
{
    std::optional<ShapeTexture> selected;
    if (m_applied && m_applied->fill)
        selected = m_applied->fillTexture;
    return choiceMenu(QStringLiteral("paint.ribbon.noFill"), selected, false);
}

std::unique_ptr<QMenu> RibbonView::sizeMenu() const
{
    const qint64 current = m_applied ? m_applied->thickness : 1;
    const PaintToolKind tool = m_applied ? m_applied->tool : PaintToolKind::pencil;
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("ribbon.size.menu"));
    const QPointer<RibbonView> self(const_cast<RibbonView*>(this));
    for (qint64 t : RibbonLayout::thicknesses(tool)) {
        QAction* action = menu->addAction(PaintGlyph::thicknessSample(int(t), 64).icon(), QString());
        action->setData(int(t));
        action->setToolTip(L::string(QStringLiteral("paint.ribbon.thickness")).arg(t));
        action->setCheckable(true);
        action->setChecked(t == current);
        QObject::connect(action, &QAction::triggered, menu.get(), [self, action] {
            if (!self || action->data().typeId() != QMetaType::Int)
                return;
            Q_EMIT self->thicknessSelected(action->data().toInt());
            self->closePeekAfterAction();
        });
    }
    if (tool != PaintToolKind::pencil) {
        menu->addSeparator();
        const RibbonLayout::IntRange range = RibbonLayout::thicknessRange(tool);
        auto* slider = new RibbonThicknessSlider(int(std::clamp(current, range.lower, range.upper)), int(range.lower),
                                                 int(range.upper));
        // Moving the slider reports every value and leaves a peek open.
        QObject::connect(slider, &RibbonThicknessSlider::changed, menu.get(), [self](int value) {
            if (self)
                Q_EMIT self->thicknessSelected(value);
        });
        auto* item = new QWidgetAction(menu.get());
        item->setDefaultWidget(slider);
        menu->addAction(item);
    }
    menu->addSeparator();
    QAction* heading = menu->addAction(L::string(QStringLiteral("paint.ribbon.tip")));
    heading->setEnabled(false);
    for (BrushTip tip : RibbonLayout::brushTips()) {
        QAction* action = menu->addAction(PaintGlyph::tipSample(tip).icon(), L::string(titleKey(tip)));
        action->setData(raw(tip));
        action->setCheckable(true);
        action->setChecked(m_applied && m_applied->tip == tip);
        QObject::connect(action, &QAction::triggered, menu.get(), [self, action] {
            const std::optional<BrushTip> chosen = named<BrushTip>(action->data());
            if (!self || !chosen)
                return;
            Q_EMIT self->tipSelected(*chosen);
            self->closePeekAfterAction();
        });
    }
    return menu;
}

std::unique_ptr<QMenu> RibbonView::brushesMenu() const
{
    std::optional<BrushKind> selected;
    if (m_applied
        && (m_applied->tool == PaintToolKind::brush || m_applied->tool == PaintToolKind::airbrush
            || m_applied->tool == PaintToolKind::texturedBrush))
        selected = m_applied->brush;
    auto menu = RibbonBrushMenu::make(selected);
    const QPointer<RibbonView> self(const_cast<RibbonView*>(this));
    QObject::connect(menu.get(), &QMenu::triggered, menu.get(), [self](QAction* action) {
        const std::optional<BrushKind> chosen = RibbonBrushMenu::kind(action);
        if (!self || !chosen)
            return;
        Q_EMIT self->brushSelected(*chosen);
        self->closePeekAfterAction();
    });
    return menu;
}

std::unique_ptr<QMenu> RibbonView::fileMenu() const
{
    const RibbonState state = m_applied.value_or(RibbonState());
    auto menu = commandMenu(RibbonLayout::fileMenu());
    menu->setObjectName(QStringLiteral("ribbon.fileMenu"));
    const auto first = [&menu](PaintCommand command) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->data() == QVariant(raw(command)))
                return action;
        return nullptr;
    };
    // Items that open a submenu lose their own command: Qt's submenu actions trigger nothing.
    const auto toSubmenu = [&menu](QAction* action, std::unique_ptr<QMenu> submenu) {
        QMenu* owned = submenu.release();
        owned->setParent(menu.get(), owned->windowFlags());
        action->setMenu(owned);
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    };
    if (QAction* saveAs = first(PaintCommand::saveAs)) {
        const QList<PaintCommand> formats = RibbonLayout::saveAsFormats();
        toSubmenu(saveAs, commandMenu(Entries(formats.cbegin(), formats.cend())));
        saveAs->setEnabled(qv::paint::isEnabled(PaintCommand::saveAs, state.command));
    }
    if (QAction* print = first(PaintCommand::print)) {
        print->setText(L::string(QStringLiteral("paint.ribbon.print")));
        const QList<PaintCommand>& printMenu = RibbonLayout::printMenu();
        toSubmenu(print, commandMenu(Entries(printMenu.cbegin(), printMenu.cend())));
    }
    if (QAction* recent = first(PaintCommand::openRecent)) {
        std::unique_ptr<QMenu> submenu = m_makeRecentFilesMenu ? m_makeRecentFilesMenu() : nullptr;
        toSubmenu(recent, submenu ? std::move(submenu) : std::make_unique<QMenu>());
    }
    return menu;
}

void RibbonView::popUpFileMenu()
{
    QMenu* menu = fileMenu().release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_tabStrip->mapToGlobal(QPoint(0, m_tabStrip->height() + 2)));
    Q_EMIT fileMenuShown(menu);
}

void RibbonView::setRecentFilesMenuFactory(std::function<std::unique_ptr<QMenu>()> factory)
{
    m_makeRecentFilesMenu = std::move(factory);
}

void RibbonView::applyLanguage()
{
    retitleTabs();
    m_scrollLeft->applyLanguage();
    m_scrollRight->applyLanguage();
    setAccessibleName(L::string(QStringLiteral("paint.ribbon")));
    m_bodyScroll->setAccessibleName(accessibleName());
    if (!m_applied)
        return;
    rebuildBody(m_applied->activeTab, m_peek && m_peekLayout ? m_peekLayout : m_bodyLayout);
    pushAgain();
    // The collapse button's words follow the language too.
    setCollapsed(m_collapsed);
}

}  // namespace qv::paintapp
