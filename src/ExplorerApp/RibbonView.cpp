#include "ExplorerApp/RibbonView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QAccessible>
#include <QAccessibleWidget>

#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/RibbonBodyView.h"
#include "ExplorerApp/RibbonStripButton.h"
#include "ExplorerApp/RibbonSupport.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;
using explorer::RibbonTab;
using explorer::RibbonTabBody;
using explorer::RibbonTabID;

namespace {

// The strip, y growing upwards from the ribbon's bottom edge: buttons 22 high, 2 under the top edge.
constexpr int kRibbonStripButtonHeight = 22;
constexpr int kRibbonStripTopGap = 2;
constexpr int kRibbonStripMargin = 8;
constexpr int kRibbonAfterFile = 4;
constexpr int kRibbonBetweenTabs = 2;
constexpr int kRibbonCollapseWidth = 26;
constexpr int kRibbonFileExtra = 10;
constexpr int kRibbonChevronSize = 12;

/// The ribbon is a toolbar to assistive technologies.
QAccessibleInterface* ribbonAccessible(const QString& key, QObject* object)
{
    if (key == u"qv::explorerapp::RibbonView" && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ToolBar);
    return nullptr;
}

}  // namespace

RibbonView::RibbonView(const CommandActions& actions, bool collapsed, QWidget* parent)
    : CommandSurfaceView(parent), m_actions(actions), m_isCollapsed(collapsed), m_keys(actions.keys()),
      m_font(ribbon::smallFont(font()))
{
    static std::once_flag factory;
    std::call_once(factory, [] { QAccessible::installFactory(ribbonAccessible); });
    setObjectName(QStringLiteral("ribbon"));
    resize(600, surfaceHeight());
    build();
}

RibbonView::~RibbonView()
{
    // The peek is a window of its own: it must not outlive the filter it reports to.
    if (m_peek)
        m_peek->removeEventFilter(this);
    if (m_releaseWatch)
        m_releaseWatch->removeEventFilter(this);
}

QMenu* RibbonView::fileMenu() const
{
    return m_fileMenu.data();
}

QMenu* RibbonView::recentsMenu() const
{
    return m_recentsMenu.data();
}

QFrame* RibbonView::peek() const
{
    return m_peek.data();
}

QSize RibbonView::sizeHint() const
{
    return {minimumSurfaceWidth(), surfaceHeight()};
}

void RibbonView::setWindowSources(WindowSources sources)
{
    m_sources = std::move(sources);
    for (RibbonBodyView* body : std::as_const(m_bodies))
        body->setDynamicSubmenu(m_sources.dynamicSubmenu);
    if (m_peek && m_peekBody)
        m_peekBody->setDynamicSubmenu(m_sources.dynamicSubmenu);
}

void RibbonView::build()
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(surfaceHeight());
    setAccessibleName(L::string(QStringLiteral("explorer.ribbon.accessibility")));

    m_fileButton = new RibbonStripButton(RibbonStripButton::Style::file, this);
    m_fileButton->setObjectName(rawString(RibbonTabID::file));
    m_fileButton->setFont(m_font);
    // A menu button acts on press.
    connect(m_fileButton, &RibbonStripButton::pressed, this, &RibbonView::openFileMenu);

    for (const RibbonTabID tab : allCases<RibbonTabID>()) {
        if (tab == RibbonTabID::file)
            continue;
        auto* button = new RibbonStripButton(RibbonStripButton::Style::tab, this);
        button->setObjectName(rawString(tab));
        button->setFont(m_font);
        // The filter reads the time stamp of the release that clicks it.
        button->installEventFilter(this);
        connect(button, &RibbonStripButton::clicked, this, [this, tab] { selectTab(tab); });
        m_tabButtons.insert(tab, button);
    }

    m_collapseButton = new RibbonStripButton(RibbonStripButton::Style::collapse, this);
    m_collapseButton->setObjectName(QStringLiteral("ribbon.collapse"));
    m_collapseButton->setIconSize(QSize(kRibbonChevronSize, kRibbonChevronSize));
    connect(m_collapseButton, &RibbonStripButton::clicked, this, &RibbonView::toggleCollapse);

    applyTitles();
    // The table is the same for every context; the placeholder is not stored.
    m_tabs = CommandCatalog::ribbon(explorer::CommandContext::neutral(QStringLiteral("/")));
    rebuild();
}

void RibbonView::applyTitles()
{
    const QString file = L::string(explorer::titleKey(RibbonTabID::file));
    m_fileButton->setText(file);
    m_fileButton->setAccessibleName(file);
    m_stripWidths.insert(RibbonTabID::file, std::ceil(m_fileButton->sizeHint().width()) + kRibbonFileExtra);
    for (auto it = m_tabButtons.cbegin(); it != m_tabButtons.cend(); ++it) {
        const QString title = L::string(explorer::titleKey(it.key()));
        it.value()->setText(title);
        it.value()->setAccessibleName(title);
        m_stripWidths.insert(it.key(), std::ceil(it.value()->sizeHint().width()));
    }
    applyTabSelection();
    applyCollapseButton();
}

RibbonBodyView* RibbonView::makeBody(const QList<explorer::RibbonGroup>& groups, QWidget* parent)
{
    auto* body = new RibbonBodyView(groups, m_actions, m_keys, parent);
    // The body dies with the ribbon or before it, so the connections need no guard.
    connect(body, &RibbonBodyView::commandChosen, this, &RibbonView::dispatch);
    connect(body, &RibbonBodyView::menuItemChosen, this, &RibbonView::closePeek);
    body->setDynamicSubmenu(m_sources.dynamicSubmenu);
    return body;
}

void RibbonView::rebuild()
{
    ++m_rebuildCount;
    closePeek();
    for (RibbonBodyView* body : std::as_const(m_bodies)) {
        body->hide();
        body->deleteLater();
    }
    m_bodies.clear();
    if (m_fileMenu)
        m_fileMenu->deleteLater();
    m_fileMenu = nullptr;
    m_recentsMenu = nullptr;
    for (const RibbonTab& tab : std::as_const(m_tabs)) {
        if (tab.body.kind == RibbonTabBody::Kind::groups) {
            RibbonBodyView* body = makeBody(tab.body.groups, this);
            body->setObjectName(QStringLiteral("ribbon.body.") + rawString(tab.id));
            body->hide();
            m_bodies.insert(tab.id, body);
        } else {
            m_fileMenu = makeFileMenu(tab.body.menu);
        }
    }
    if (m_context)
        forEachGroup([this](RibbonGroupView* group) { group->applyContext(*m_context); }, false);
    relayout();
}

void RibbonView::resizeEvent(QResizeEvent* event)
{
    CommandSurfaceView::resizeEvent(event);
    relayout();
}

void RibbonView::relayout()
{
    const int y = kRibbonStripTopGap;
    const int fileWidth = int(m_stripWidths.value(RibbonTabID::file));
    m_fileButton->setGeometry(kRibbonStripMargin, y, fileWidth, kRibbonStripButtonHeight);
    int x = fileWidth + kRibbonStripMargin + kRibbonAfterFile;
    for (const RibbonTabID tab : allCases<RibbonTabID>()) {
        RibbonStripButton* button = m_tabButtons.value(tab);
        if (!button)
            continue;
        const bool hidden = m_hiddenTabs.contains(tab);
        button->setHidden(hidden);
        if (hidden)
            continue;
        const int width = int(m_stripWidths.value(tab));
        button->setGeometry(x, y, width, kRibbonStripButtonHeight);
        x += width + kRibbonBetweenTabs;
    }
    m_collapseButton->setGeometry(width() - kRibbonStripMargin - kRibbonCollapseWidth, y, kRibbonCollapseWidth,
                                  kRibbonStripButtonHeight);
    for (auto it = m_bodies.cbegin(); it != m_bodies.cend(); ++it) {
        it.value()->setGeometry(0, ribbon::top(0, RibbonBodyView::kHeight, height()), width(), RibbonBodyView::kHeight);
        it.value()->setHidden(m_isCollapsed || it.key() != m_selectedTab);
    }
}

void RibbonView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::SystemPalette::color(ui::SystemColor::controlBackground));
    painter.fillRect(QRect(0, height() - 1, width(), 1), ui::SystemPalette::color(ui::SystemColor::separator));
}

double RibbonView::stripWidth() const
{
    double sum = 0;
    for (auto it = m_stripWidths.cbegin(); it != m_stripWidths.cend(); ++it) {
        if (!m_hiddenTabs.contains(it.key()))
            sum += it.value() + kRibbonBetweenTabs;
    }
    return sum + 2 * kRibbonStripMargin + kRibbonCollapseWidth + kRibbonStripMargin;
}

int RibbonView::minimumSurfaceWidth() const
{
    double widest = stripWidth();
    for (const RibbonBodyView* body : std::as_const(m_bodies))
        widest = std::max(widest, explorer::RibbonLayout::minimumWidth(body->groups(), body->metrics()));
    return int(std::ceil(widest));
}

void RibbonView::applyTabSelection()
{
    for (auto it = m_tabButtons.cbegin(); it != m_tabButtons.cend(); ++it) {
        const bool peeked = m_peek && m_peekTab == it.key();
        it.value()->setHighlighted(peeked || (!m_isCollapsed && m_selectedTab == it.key()));
    }
}

void RibbonView::applyCollapseButton()
{
    m_collapseButton->setIcon(
        ui::SymbolImages::icon(m_isCollapsed ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up")));
    const explorer::CommandDescriptor& descriptor = CommandCatalog::descriptor(CommandID::collapseRibbon);
    const QString title =
        m_isCollapsed ? L::string(QStringLiteral("explorer.ribbon.expand")) : L::string(descriptor.titleKey);
    QString tip = title;
    if (descriptor.shortcut) {
        const explorer::CommandShortcut::Binding binding = descriptor.shortcut->binding(m_keys.policy.primary);
        tip += QStringLiteral(" (") + binding.modifiers.displayName() + displayName(binding.key) + u')';
    }
    m_collapseButton->setText(title);
    m_collapseButton->setAccessibleName(title);
    setRerurToolTip(m_collapseButton, tip);
}

void RibbonView::forEachGroup(const std::function<void(RibbonGroupView*)>& visit, bool withPeek) const
{
    for (const RibbonBodyView* body : std::as_const(m_bodies))
        for (RibbonGroupView* group : body->groupViews())
            visit(group);
    if (withPeek && m_peek && m_peekBody)
        for (RibbonGroupView* group : m_peekBody->groupViews())
            visit(group);
}

void RibbonView::applyContext(const explorer::CommandContext& context)
{
    if (m_context == context)
        return;
    m_context = context;
    applyTabVisibility(context);
    const QList<RibbonTab> tabs = CommandCatalog::ribbon(context);
    if (tabs == m_tabs) {
        forEachGroup([&context](RibbonGroupView* group) { group->applyContext(context); }, false);
    } else {
        m_tabs = tabs;
        rebuild();
    }
    if (m_peek && m_peekBody)
        for (RibbonGroupView* group : m_peekBody->groupViews())
            group->applyContext(context);
    if (context.settings.ribbonCollapsed != m_isCollapsed) {
        m_isCollapsed = context.settings.ribbonCollapsed;
        closePeek();
        applyCollapseButton();
        applyTabSelection();
        setFixedHeight(surfaceHeight());
        relayout();
        Q_EMIT surfaceHeightChanged();
    }
}

void RibbonView::applyTabVisibility(const explorer::CommandContext& context)
{
    QSet<RibbonTabID> hidden;
    for (const RibbonTabID tab : allCases<RibbonTabID>())
        if (!CommandCatalog::isTabVisible(tab, context))
            hidden.insert(tab);
    if (hidden == m_hiddenTabs)
        return;
    m_hiddenTabs = hidden;
    if (m_peekTab && m_hiddenTabs.contains(*m_peekTab))
        closePeek();
    if (m_hiddenTabs.contains(m_selectedTab))
        m_selectedTab = RibbonTabID::home;
    applyTabSelection();
    relayout();
}

void RibbonView::applyKeys(const CommandMenuKeys& keys)
{
    if (m_keys == keys)
        return;
    m_keys = keys;
    forEachGroup([&keys](RibbonGroupView* group) { group->applyKeys(keys); }, true);
    for (const RibbonTab& tab : std::as_const(m_tabs)) {
        if (tab.id != RibbonTabID::file)
            continue;
        if (m_fileMenu)
            m_fileMenu->deleteLater();
        m_recentsMenu = nullptr;
        m_fileMenu = makeFileMenu(tab.menu());
        break;
    }
    applyCollapseButton();
}

void RibbonView::applyLanguage()
{
    applyTitles();
    rebuild();
}

std::optional<CommandSurfaceView::Anchor> RibbonView::anchor(CommandID id) const
{
    const RibbonBodyView* body = nullptr;
    if (m_peek && m_peekBody)
        body = m_peekBody;
    else if (!m_isCollapsed)
        body = m_bodies.value(m_selectedTab);
    if (!body)
        return std::nullopt;
    for (const RibbonGroupView* group : body->groupViews()) {
        ui::RibbonFlatButton* button = group->host(id);
        if (!button)
            continue;
        if (button->isHidden())
            return std::nullopt;
        return Anchor{button->rect(), button};
    }
    return std::nullopt;
}

void RibbonView::dispatch(CommandID id)
{
    closePeek();
    Q_EMIT commandChosen(id);
}

void RibbonView::toggleCollapse()
{
    // The ribbon changes only when the context with the flipped setting comes back.
    dispatch(CommandID::collapseRibbon);
}

void RibbonView::selectTab(RibbonTabID tab)
{
    const std::optional<quint64> now = std::exchange(m_tabRelease, std::nullopt);
    // Whichever way the click came, a press through the peek is spent.
    m_pressedThroughPeek.reset();
    if (m_releaseWatch)
        m_releaseWatch->removeEventFilter(this);
    m_releaseWatch = nullptr;
    if (!m_bodies.contains(tab))
        return;
    // Kept while collapsed too, so that expanding shows the tab last clicked.
    m_selectedTab = tab;
    if (!m_isCollapsed) {
        applyTabSelection();
        relayout();
        return;
    }
    if (!consumeDismissal(tab, now))
        peek(tab, m_tabButtons.value(tab));
}

bool RibbonView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_releaseWatch && event->type() == QEvent::MouseButtonRelease)
        return releaseThroughPeek(*static_cast<QMouseEvent*>(event));
    if (watched == m_peek) {
        switch (event->type()) {
        case QEvent::Hide:
            peekClosedItself();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A quick second click on the tab comes as a double click.
            return pressOnPeek(*static_cast<QMouseEvent*>(event));
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            return keyOnPeek(*static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        m_tabRelease.reset();
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_tabRelease = mouse->timestamp();
        // The press that closed a peek went to the popup, and Qt replays none after a double click: then the
        // release on the same tab finishes the click by itself.
        auto* button = qobject_cast<RibbonStripButton*>(watched);
        if (button && !button->isDown() && mouse->button() == Qt::LeftButton && m_pressedThroughPeek
            && m_tabButtons.value(*m_pressedThroughPeek) == button
            && button->rect().contains(mouse->position().toPoint())) {
            selectTab(*std::exchange(m_pressedThroughPeek, std::nullopt));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CommandSurfaceView::eventFilter(watched, event);
}

}  // namespace qv::explorerapp

#include "moc_RibbonView.cpp"
