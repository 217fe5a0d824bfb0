#include "ExplorerApp/CommandBarView.h"

#include <cmath>

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QResizeEvent>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandMenus.h"
#include "ExplorerCore/CommandBarLayout.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::explorerapp {

using explorer::CommandBarFit;
using explorer::CommandBarLayout;
using explorer::CommandCatalog;
using explorer::CommandID;
using explorer::CommandNode;
using ui::RibbonFlatButton;

namespace {

constexpr double kSeparator = 16;
constexpr double kSpacing = 4;
constexpr double kInsets = 16;
constexpr int kButtonTop = 5;
constexpr int kButtonHeight = 28;
constexpr int kSymbolSize = 16;

QString titleOf(CommandID id)
{
    return L::string(CommandCatalog::descriptor(id).titleKey);
}

// The small system font: 11 of the regular 13.
QFont smallFont(const QFont& regular)
{
    QFont font = regular;
    font.setPointSizeF(regular.pointSizeF() * 11.0 / 13.0);
    return font;
}

// A menu may be open while it is replaced.
void dropMenu(QMenu* menu)
{
    if (menu)
        menu->deleteLater();
}

explorer::CommandBarMetrics emptyMetrics()
{
    return {{}, {}, kSeparator, kSpacing, kInsets};
}

}  // namespace

CommandBarView::CommandBarView(const CommandActions& actions, QWidget* parent)
    : CommandSurfaceView(parent), m_actions(actions),
      m_nodes(CommandCatalog::commandBar(explorer::CommandContext::neutral(QStringLiteral("/")))),
      m_metrics(emptyMetrics()), m_keys(actions.keys()), m_font(smallFont(font()))
{
    for (const CommandNode& node : m_nodes) {
        if (node.isCommand())
            m_operations.insert(node.id);
        else if (node.isMenu())
            m_heads.insert(node.id);
    }
    setObjectName(QStringLiteral("commandBar"));
    resize(600, kHeight);
    build();
}

CommandBarView::~CommandBarView() = default;

QSize CommandBarView::sizeHint() const
{
    return {minimumSurfaceWidth(), kHeight};
}

void CommandBarView::build()
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setAccessibleName(L::string(QStringLiteral("explorer.commandBar.accessibility")));
    for (const CommandNode& node : m_nodes) {
        if (node.isCommand()) {
            RibbonFlatButton* button = makeButton(node.id, false);
            connect(button, &RibbonFlatButton::clicked, this, [this, id = node.id] { Q_EMIT commandChosen(id); });
        } else if (node.isMenu()) {
            RibbonFlatButton* button = makeButton(node.id, true);
            // A head drops its menu on press; a plain button acts on release.
            connect(button, &RibbonFlatButton::pressed, this, [this, id = node.id] { openMenu(id); });
            if (node.id != CommandID::more)
                m_menus.insert(node.id, makeMenu(node.children));
        } else {
            auto* separator = new QFrame(this);
            separator->setObjectName(QStringLiteral("commandBar.separator"));
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Plain);
            separator->setForegroundRole(QPalette::Mid);
            separator->hide();
            m_separators << separator;
        }
    }
    applyTitles();
    measure();
}

RibbonFlatButton* CommandBarView::makeButton(CommandID id, bool isHead)
{
    auto* button = new RibbonFlatButton(RibbonFlatButton::Kind::momentary, this);
    button->setObjectName(rawString(id));
    button->setLayout(RibbonFlatButton::Layout::compact);
    button->setFont(m_font);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(id == CommandID::more ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setShowsChevron(isHead && id != CommandID::more);
    const QIcon icon = ui::SymbolImages::icon(CommandCatalog::descriptor(id).symbolName);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(kSymbolSize, kSymbolSize));
    }
    button->hide();
    m_buttons.insert(id, button);
    return button;
}

QMenu* CommandBarView::makeMenu(const QList<CommandNode>& nodes)
{
    ++m_menuBuildCount;
    return CommandMenus::make(nodes, m_actions, this, [this](QMenu* menu) { menuAboutToShow(menu); });
}

void CommandBarView::applyTitles()
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        RibbonFlatButton* button = it.value();
        const QString title = titleOf(it.key());
        button->setAccessibleName(title);
        if (it.key() == CommandID::more) {
            button->setText({});
            setRerurToolTip(button, L::string(QStringLiteral("explorer.commandBar.more")));
        } else if (m_heads.contains(it.key())) {
            button->setText(CommandMenus::headTitle(title, m_font, button->isEnabled()).text);
        } else {
            button->setText(title);
        }
    }
}

void CommandBarView::measure()
{
    explorer::CommandBarMetrics metrics = emptyMetrics();
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        RibbonFlatButton* button = it.value();
        const bool operation = m_operations.contains(it.key());
        if (operation) {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            setRerurToolTip(button, {});
        }
        metrics.labeled.insert(it.key(), std::ceil(button->sizeHint().width()));
        if (operation) {
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            setRerurToolTip(button, titleOf(it.key()));
            metrics.iconOnly.insert(it.key(), std::ceil(button->sizeHint().width()));
        }
    }
    m_metrics = metrics;
    m_fit.reset();
    relayout();
}

void CommandBarView::resizeEvent(QResizeEvent* event)
{
    CommandSurfaceView::resizeEvent(event);
    relayout();
}

void CommandBarView::relayout()
{
    const CommandBarFit fit = CommandBarLayout::fit(m_nodes, width(), m_metrics);
    if (m_fit == fit)
        return;
    m_fit = fit;
    place(fit);
}

void CommandBarView::place(const CommandBarFit& fit)
{
    ++m_placeCount;
    for (RibbonFlatButton* button : std::as_const(m_buttons))
        button->hide();
    for (QFrame* separator : std::as_const(m_separators))
        separator->hide();
    qsizetype nextSeparator = 0;
    for (const explorer::CommandBarSlot& slot : CommandBarLayout::arrange(fit, m_metrics)) {
        if (slot.node.isSeparator()) {
            if (nextSeparator >= m_separators.size())
                continue;
            QFrame* separator = m_separators[nextSeparator++];
            separator->setGeometry(int(std::round(slot.x + (slot.width - 1) / 2)), 11, 1, 16);
            separator->show();
            continue;
        }
        RibbonFlatButton* button = m_buttons.value(slot.node.id);
        if (!button)
            continue;
        if (m_operations.contains(slot.node.id)) {
            button->setToolButtonStyle(fit.showsLabels ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
            setRerurToolTip(button, fit.showsLabels ? QString() : titleOf(slot.node.id));
        }
        button->setGeometry(int(slot.x), kButtonTop, int(slot.width), kButtonHeight);
        button->show();
    }
    dropMenu(m_menus.take(CommandID::more));
    m_menus.insert(CommandID::more, makeMenu(fit.moreMenu()));
}

void CommandBarView::applyContext(const explorer::CommandContext& context)
{
    if (m_context == context)
        return;
    m_context = context;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const bool enabled = CommandCatalog::isEnabled(it.key(), context);
        if (it.value()->isEnabled() == enabled)
            continue;
        it.value()->setEnabled(enabled);
        if (m_heads.contains(it.key()) && it.key() != CommandID::more)
            it.value()->setText(CommandMenus::headTitle(titleOf(it.key()), m_font, enabled).text);
    }
}

void CommandBarView::applyKeys(const CommandMenuKeys& keys)
{
    if (m_keys == keys)
        return;
    m_keys = keys;
    rebuildMenus();
}

void CommandBarView::applyLanguage()
{
    setAccessibleName(L::string(QStringLiteral("explorer.commandBar.accessibility")));
    applyTitles();
    measure();
    rebuildMenus();
}

void CommandBarView::rebuildMenus()
{
    for (const CommandNode& node : m_nodes) {
        if (!node.isMenu() || node.id == CommandID::more)
            continue;
        dropMenu(m_menus.take(node.id));
        m_menus.insert(node.id, makeMenu(node.children));
    }
    if (m_fit) {
        dropMenu(m_menus.take(CommandID::more));
        m_menus.insert(CommandID::more, makeMenu(m_fit->moreMenu()));
    }
}

std::optional<CommandSurfaceView::Anchor> CommandBarView::anchor(CommandID id) const
{
    if (!m_fit)
        return std::nullopt;
    const std::optional<CommandID> host = m_fit->host(id);
    if (!host)
        return std::nullopt;
    RibbonFlatButton* button = m_buttons.value(*host);
    if (!button || button->isHidden())
        return std::nullopt;
    return Anchor{button->rect(), button};
}

int CommandBarView::minimumSurfaceWidth() const
{
    const QList<explorer::CommandBarSlot> slots =
        CommandBarLayout::arrange(CommandBarLayout::fit(m_nodes, 0, m_metrics), m_metrics);
    if (slots.isEmpty())
        return 0;
    return int(std::ceil(slots.last().x + slots.last().width + m_metrics.insets / 2));
}

void CommandBarView::openMenu(CommandID id)
{
    RibbonFlatButton* button = m_buttons.value(id);
    QMenu* menu = m_menus.value(id);
    if (!button || !menu)
        return;
    // Just below the button's bottom-left corner, no item positioned.
    connect(
        menu, &QMenu::aboutToHide, button, [button] { button->setDown(false); }, Qt::SingleShotConnection);
    menu->popup(button->mapToGlobal(QPoint(0, button->height() + 2)));
}

void CommandBarView::menuAboutToShow(QMenu* menu)
{
    if (m_context)
        CommandMenus::refresh(menu, *m_context);
}

}  // namespace qv::explorerapp

#include "moc_CommandBarView.cpp"
