#include "ExplorerApp/RibbonGroupView.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandMenus.h"
#include "ExplorerApp/RibbonSupport.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;
using explorer::CommandNode;
using explorer::RibbonButtonSize;
using explorer::RibbonLayout;
using ui::RibbonFlatButton;

namespace {

constexpr int kGroupMargin = 6;
constexpr int kGroupColumnGap = 2;
constexpr int kGroupBlockGap = 6;
constexpr int kGroupLargeSymbol = 24;
constexpr int kGroupSmallSymbol = 16;
// Boxes of the group, y growing upwards: large buttons and the collapsed one, small rows, the title.
constexpr int kGroupLargeBottom = 24;
constexpr int kGroupLargeHeight = 66;
constexpr int kGroupSmallHeight = 22;
constexpr int kGroupSmallBottoms[RibbonLayout::smallButtonsPerColumn] = {68, 45, 22};
constexpr int kGroupTitleBottom = 3;
constexpr int kGroupTitleHeight = 14;

QString ribbonTitleOf(CommandID id)
{
    return L::string(CommandCatalog::descriptor(id).titleKey);
}

bool isRibbonToggle(CommandID id)
{
    return CommandCatalog::descriptor(id).kind.kind != explorer::CommandKind::Case::push;
}

bool isRibbonHead(const CommandNode& node)
{
    return node.isMenu() || (node.isCommand() && CommandCatalog::dynamicHeads().contains(node.id));
}

void setRibbonSymbol(RibbonFlatButton* button, const QString& symbol, int size)
{
    // A symbol the table does not know leaves the button without an image.
    button->setIcon(ui::SymbolImages::icon(symbol));
    button->setIconSize(QSize(size, size));
}

int ribbonFittingWidth(const QWidget* widget)
{
    return int(std::ceil(widget->sizeHint().width()));
}

// A menu may be open while it is replaced.
void dropRibbonMenu(QMenu* menu)
{
    if (menu)
        menu->deleteLater();
}

}  // namespace

RibbonGroupView::RibbonGroupView(const explorer::RibbonGroup& group, const CommandActions& actions,
                                 const CommandMenuKeys& keys, QWidget* parent)
    : QWidget(parent), m_group(group), m_actions(actions), m_keys(keys), m_font(ribbon::smallFont(font()))
{
    setObjectName(QStringLiteral("ribbon.group.") + rawString(group.id));
    resize(100, kHeight);
    build();
}

RibbonGroupView::~RibbonGroupView() = default;

QMenu* RibbonGroupView::lastPoppedMenu() const
{
    return m_lastPopped.data();
}

void RibbonGroupView::build()
{
    const QString title = L::string(QStringLiteral("explorer.ribbon.group.") + rawString(m_group.id));
    setAccessibleName(title);

    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("ribbon.groupTitle"));
    m_titleLabel->setAccessibleName(title);
    m_titleLabel->setFont(m_font);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    m_titleLabel->setPalette(palette);
    m_titleLabel->setHidden(!m_group.showsTitle);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("ribbon.groupContent"));

    const bool large = m_group.size == RibbonButtonSize::large;
    int x = 0;
    const QList<QList<CommandNode>> blocks = RibbonLayout::blocks(m_group.nodes);
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        for (const QList<CommandNode>& column : RibbonLayout::columns(blocks[b], m_group.size)) {
            QList<RibbonFlatButton*> placed;
            int width = 0;
            for (const CommandNode& node : column) {
                if (node.isSeparator())
                    continue;
                RibbonFlatButton* button = makeButton(node);
                m_buttons.insert(node.id, button);
                if (node.isMenu())
                    m_menus.insert(node.id, makeMenu(node.children));
                int fitting = ribbonFittingWidth(button);
                // The favourite slot is as wide as the wider of its two faces, so that flipping moves nothing.
                if (node.id == CommandID::addFavorite) {
                    styleFavoriteSlot(button, CommandID::removeFavorite);
                    fitting = std::max(fitting, ribbonFittingWidth(button));
                    styleFavoriteSlot(button, CommandID::addFavorite);
                }
                width = std::max(width, fitting);
                placed << button;
            }
            for (qsizetype row = 0; row < placed.size(); ++row) {
                if (large)
                    placed[row]->setGeometry(x, ribbon::top(kGroupLargeBottom, kGroupLargeHeight, kHeight), width,
                                             kGroupLargeHeight);
                else
                    placed[row]->setGeometry(
                        x, ribbon::top(kGroupSmallBottoms[std::min<qsizetype>(row, 2)], kGroupSmallHeight, kHeight),
                        width, kGroupSmallHeight);
            }
            x += width + kGroupColumnGap;
        }
        if (b + 1 < blocks.size())
            x += kGroupBlockGap;
    }
    const int contentWidth = std::max(0, x - kGroupColumnGap);
    int inner = contentWidth;
    if (m_group.showsTitle)
        inner = std::max(inner, int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(title))));
    m_expandedWidth = 2 * kGroupMargin + inner;
    m_content->setGeometry(int((m_expandedWidth - contentWidth) * 0.5), 0, contentWidth, kHeight);
    m_titleLabel->setGeometry(kGroupMargin, ribbon::top(kGroupTitleBottom, kGroupTitleHeight, kHeight),
                              int(m_expandedWidth) - 2 * kGroupMargin, kGroupTitleHeight);

    m_collapsedButton = new RibbonFlatButton(RibbonFlatButton::Kind::momentary, this);
    m_collapsedButton->setObjectName(QStringLiteral("ribbon.collapsedGroup"));
    styleButton(m_collapsedButton, true);
    const QList<CommandID> commands = CommandNode::commandIDs(m_group.nodes);
    setRibbonSymbol(m_collapsedButton,
                    commands.isEmpty() ? QStringLiteral("square.grid.2x2")
                                       : CommandCatalog::descriptor(commands.first()).symbolName,
                    kGroupLargeSymbol);
    m_collapsedButton->setText(CommandMenus::headTitle(title, m_font, true).text);
    m_collapsedButton->setAccessibleName(title);
    m_collapsedButton->hide();
    m_collapsedMenu = makeMenu(m_group.nodes);
    connect(m_collapsedButton, &RibbonFlatButton::pressed, this,
            [this] { openMenu(m_collapsedButton, m_collapsedMenu); });
    const int collapsed = ribbonFittingWidth(m_collapsedButton);
    m_collapsedButton->setGeometry(kGroupMargin, ribbon::top(kGroupLargeBottom, kGroupLargeHeight, kHeight), collapsed,
                                   kGroupLargeHeight);
    m_collapsedWidth = collapsed + 2 * kGroupMargin;
}

RibbonFlatButton* RibbonGroupView::makeButton(const CommandNode& node)
{
    const bool large = m_group.size == RibbonButtonSize::large;
    const bool head = isRibbonHead(node);
    const bool toggle = !head && isRibbonToggle(node.id);
    auto* button =
        new RibbonFlatButton(toggle ? RibbonFlatButton::Kind::pushOnOff : RibbonFlatButton::Kind::momentary, m_content);
    styleButton(button, large);
    button->setObjectName(rawString(node.id));
    setRibbonSymbol(button, CommandCatalog::descriptor(node.id).symbolName,
                    large ? kGroupLargeSymbol : kGroupSmallSymbol);
    const QString title = ribbonTitleOf(node.id);
    button->setAccessibleName(title);
    if (head) {
        button->setText(CommandMenus::headTitle(title, m_font, true).text);
        button->setShowsChevron(true);
        // A head drops its menu on press; a plain button acts on release.
        if (node.isMenu())
            connect(button, &RibbonFlatButton::pressed, this,
                    [this, button, id = node.id] { openMenu(button, m_menus.value(id)); });
        else
            connect(button, &RibbonFlatButton::pressed, this,
                    [this, button, id = node.id] { openDynamicMenu(button, id); });
    } else {
        button->setText(title);
        connect(button, &RibbonFlatButton::clicked, this, [this, button] { fire(button); });
    }
    return button;
}

void RibbonGroupView::styleButton(RibbonFlatButton* button, bool large) const
{
    button->setLayout(large ? RibbonFlatButton::Layout::large : RibbonFlatButton::Layout::compact);
    button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    button->setFont(m_font);
    button->setFocusPolicy(Qt::NoFocus);
}

void RibbonGroupView::styleFavoriteSlot(RibbonFlatButton* button, CommandID as) const
{
    const bool large = m_group.size == RibbonButtonSize::large;
    button->setObjectName(rawString(as));
    setRibbonSymbol(button, CommandCatalog::descriptor(as).symbolName, large ? kGroupLargeSymbol : kGroupSmallSymbol);
    const QString title = ribbonTitleOf(as);
    button->setText(title);
    button->setAccessibleName(title);
}

CommandID RibbonGroupView::favoriteCommand() const
{
    return m_context && m_context->isFavorite ? CommandID::removeFavorite : CommandID::addFavorite;
}

QMenu* RibbonGroupView::makeMenu(const QList<CommandNode>& nodes)
{
    ++m_menuBuildCount;
    QMenu* menu = CommandMenus::make(nodes, m_actions, this, [this](QMenu* shown) { menuAboutToShow(shown); });
    // Also for the items of its submenus.
    connect(menu, &QMenu::triggered, this, &RibbonGroupView::menuItemChosen);
    return menu;
}

void RibbonGroupView::setCollapsed(bool collapsed)
{
    m_isCollapsed = collapsed;
    m_content->setHidden(collapsed);
    m_titleLabel->setHidden(collapsed || !m_group.showsTitle);
    m_collapsedButton->setHidden(!collapsed);
}

void RibbonGroupView::applyContext(const explorer::CommandContext& context)
{
    m_context = context;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        RibbonFlatButton* button = it.value();
        const CommandID id = it.key();
        const CommandID effective = id == CommandID::addFavorite ? favoriteCommand() : id;
        if (id == CommandID::addFavorite && ribbon::commandNamed(button->objectName()) != effective)
            styleFavoriteSlot(button, effective);
        const bool enabled = CommandCatalog::isEnabled(effective, context);
        if (button->isEnabled() != enabled) {
            button->setEnabled(enabled);
            if (m_menus.contains(id) || CommandCatalog::dynamicHeads().contains(id))
                button->setText(CommandMenus::headTitle(ribbonTitleOf(id), m_font, enabled).text);
        }
        if (isRibbonToggle(effective))
            button->setOn(CommandCatalog::state(effective, context) == explorer::CommandState::on);
    }
}

void RibbonGroupView::applyKeys(const CommandMenuKeys& keys)
{
    if (m_keys == keys)
        return;
    m_keys = keys;
    rebuildMenus();
}

void RibbonGroupView::rebuildMenus()
{
    for (const CommandNode& node : m_group.nodes) {
        if (!node.isMenu())
            continue;
        dropRibbonMenu(m_menus.take(node.id));
        m_menus.insert(node.id, makeMenu(node.children));
    }
    dropRibbonMenu(m_collapsedMenu);
    m_collapsedMenu = makeMenu(m_group.nodes);
}

RibbonFlatButton* RibbonGroupView::host(CommandID id) const
{
    if (id == CommandID::removeFavorite)
        id = CommandID::addFavorite;
    if (m_isCollapsed)
        return CommandNode::hosts(m_group.nodes, id) ? m_collapsedButton : nullptr;
    if (RibbonFlatButton* button = m_buttons.value(id))
        return button;
    for (const CommandNode& node : m_group.nodes) {
        if (node.isMenu() && CommandNode::hosts(node.children, id))
            return m_buttons.value(node.id);
    }
    return nullptr;
}

void RibbonGroupView::fire(RibbonFlatButton* button)
{
    const std::optional<CommandID> id = ribbon::commandNamed(button->objectName());
    if (!id)
        return;
    // Held before the signal: a receiver may rebuild the ribbon, and the button with it.
    QPointer<RibbonFlatButton> alive(button);
    Q_EMIT commandChosen(*id);
    // The click flipped a toggle; it shows the stored context's state until the next context says otherwise.
    if (alive && m_context && isRibbonToggle(*id))
        button->setOn(CommandCatalog::state(*id, *m_context) == explorer::CommandState::on);
}

void RibbonGroupView::openMenu(RibbonFlatButton* button, QMenu* menu)
{
    if (!menu)
        return;
    m_lastPopped = menu;
    // Just below the button's bottom-left corner, no item positioned.
    connect(
        menu, &QMenu::aboutToHide, button, [button] { button->setDown(false); }, Qt::SingleShotConnection);
    menu->popup(button->mapToGlobal(QPoint(0, button->height() + 2)));
}

void RibbonGroupView::openDynamicMenu(RibbonFlatButton* button, CommandID id)
{
    // Made anew for every press: what it lists depends on the moment.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu.") + rawString(id));
    QMenu* source = m_dynamicSubmenu ? m_dynamicSubmenu(id) : nullptr;
    CommandMenus::fill(menu, source);
    delete source;
    connect(menu, &QMenu::triggered, this, &RibbonGroupView::menuItemChosen);
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    openMenu(button, menu);
}

void RibbonGroupView::menuAboutToShow(QMenu* menu)
{
    if (const std::optional<CommandID> head = CommandMenus::dynamicHead(menu)) {
        QMenu* source = m_dynamicSubmenu ? m_dynamicSubmenu(*head) : nullptr;
        CommandMenus::fill(menu, source);
        delete source;
        return;
    }
    if (!m_context)
        return;
    syncFavoriteSlot(menu);
    CommandMenus::refresh(menu, *m_context);
}

void RibbonGroupView::syncFavoriteSlot(QMenu* menu) const
{
    // The items are the window's actions, which must keep their own command: the item is swapped for the
    // other command's action instead.
    const CommandID effective = favoriteCommand();
    QAction* wanted = m_actions.action(effective);
    for (QAction* item : menu->actions()) {
        const QVariant data = item->data();
        if (data.metaType() != QMetaType::fromType<CommandID>())
            continue;
        const CommandID id = data.value<CommandID>();
        if ((id != CommandID::addFavorite && id != CommandID::removeFavorite) || id == effective)
            continue;
        menu->insertAction(item, wanted);
        menu->removeAction(item);
    }
}

}  // namespace qv::explorerapp

#include "moc_RibbonGroupView.cpp"
