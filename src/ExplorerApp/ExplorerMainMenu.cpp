#include "ExplorerApp/ExplorerMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandMenus.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/CommandContext.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/EditActions.h"
#include "QuorvelleCoreUI/MenuKeys.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;

namespace {

const QString menuBarName = QStringLiteral("explorerMenuBar");
const QString windowItemName = QStringLiteral("explorer.menu.windowItem");

std::optional<CommandID> commandOf(const QAction* action)
{
    const QVariant data = action->data();
    if (data.metaType() != QMetaType::fromType<CommandID>())
        return std::nullopt;
    return data.value<CommandID>();
}

QString title(CommandID id)
{
    return L::string(CommandCatalog::descriptor(id).titleKey);
}

/// The group window the key window belongs to; none without a key window.
WindowTabGroup* keyGroup()
{
    TabbedWindow* key = TabbedWindow::keyWindow();
    return key ? key->tabGroup() : nullptr;
}

}  // namespace

ExplorerMainMenu::ExplorerMainMenu(Responders responders, QObject* parent)
    : QObject(parent), m_responders(std::move(responders)), m_focusTable(EditActions::focusTable<CommandID>({
                                                                {CommandID::undo, EditCommand::undo},
                                                                {CommandID::redo, EditCommand::redo},
                                                                {CommandID::cut, EditCommand::cut},
                                                                {CommandID::copy, EditCommand::copy},
                                                                {CommandID::paste, EditCommand::paste},
                                                                {CommandID::selectAll, EditCommand::selectAll},
                                                            }))
{
}

ExplorerMainMenu::~ExplorerMainMenu() = default;

void ExplorerMainMenu::rebuild(ShortcutPolicy policy)
{
    std::unique_ptr<QWidget> old = std::exchange(m_owner, std::make_unique<QWidget>());
    m_menus.clear();
    m_policy = policy;
    m_actions = new CommandActions(m_owner.get());
    m_actions->setKeys(CommandMenuKeys{policy});
    for (const CommandID id : allCases<CommandID>()) {
        // The window's own action owns the key. An item holding it too would answer beside it whenever the menu bar
        // has the keyboard (after Escape closed a menu, or Alt alone), and Qt fires neither of such a pair; so an
        // item holds its keys only while its menu is open, to show them (`showKeysWhileOpen`).
        m_actions->action(id)->setShortcuts({});
        m_actions->action(id)->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(m_actions, &CommandActions::commandChosen, this, [this](CommandID id) { (void)perform(id); });

    const QString appName = L::string(QStringLiteral("explorer.window.title"));
    buildApplicationMenu(appName);
    buildCommandMenus();
    buildWindowMenu();
    for (QMenu* menu : m_owner->findChildren<QMenu*>())
        showKeysWhileOpen(menu);

    m_bars.removeAll(nullptr);
    for (const QPointer<QMenuBar>& bar : std::as_const(m_bars))
        fillBar(bar);
    // A build may come while one of the old menus is open: they go once the event loop is back.
    if (old)
        old.release()->deleteLater();
    Q_EMIT rebuilt();
}

QMenu* ExplorerMainMenu::addMenu(const QString& objectName, const QString& title)
{
    auto* menu = new QMenu(title, m_owner.get());
    menu->setObjectName(objectName);
    menu->setAccessibleName(title);
    m_menus << menu;
    return menu;
}

QKeySequence ExplorerMainMenu::primaryKey(Qt::Key key) const
{
    // The application's own keys take the modifier every command takes.
    return MenuKeys::keySequence(m_policy ? m_policy->primary : CommandMenuKeys::defaultKeys().policy.primary, key);
}

QAction* ExplorerMainMenu::addFixed(QMenu* menu, const QString& titleKey, const QKeySequence& key)
{
    QAction* item = menu->addAction(L::string(titleKey));
    item->setObjectName(titleKey);
    if (!key.isEmpty()) {
        item->setShortcut(key);
        // No command of a window uses these keys; they work in every explorer window.
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    return item;
}

void ExplorerMainMenu::buildApplicationMenu(const QString& appName)
{
    // Hide, Hide Others, Show All and Services are left out: applications cannot be hidden on X11, and there is no
    // services menu.
    QMenu* app = addMenu(QStringLiteral("explorer.menu.app"), appName);
    m_about = addFixed(app, QStringLiteral("explorer.menu.about"), {});
    m_about->setText(L::string(QStringLiteral("explorer.menu.about")).arg(appName));
    connect(m_about, &QAction::triggered, this, [appName] {
        QMessageBox::about(keyGroup(), appName, appName + u' ' + QCoreApplication::applicationVersion());
    });
    app->addSeparator();
    m_preferences = addFixed(app, QStringLiteral("explorer.menu.preferences"), primaryKey(Qt::Key_Comma));
    connect(m_preferences, &QAction::triggered, this, &ExplorerMainMenu::preferencesRequested);
    app->addSeparator();
    m_quit = addFixed(app, QStringLiteral("explorer.menu.quit"), primaryKey(Qt::Key_Q));
    m_quit->setText(L::string(QStringLiteral("explorer.menu.quit")).arg(appName));
    connect(m_quit, &QAction::triggered, this, &ExplorerMainMenu::quitRequested);
}

void ExplorerMainMenu::buildCommandMenus()
{
    // The catalogue's menus do not depend on the context; a neutral one at home stands for "no window".
    const QList<explorer::CommandNode> nodes =
        CommandCatalog::mainMenu(explorer::CommandContext::neutral(QDir::homePath()));
    for (const explorer::CommandNode& node : nodes) {
        if (node.isSeparator() || node.isCommand())
            continue;
        QMenu* menu = CommandMenus::make(node.children, *m_actions, m_owner.get(),
                                         [this](QMenu* shown) { menuAboutToShow(shown); });
        menu->setTitle(title(node.id));
        menu->setObjectName(QStringLiteral("menu.") + rawString(node.id));
        menu->setAccessibleName(menu->title());
        menu->menuAction()->setData(QVariant::fromValue(node.id));
        m_menus << menu;
    }
}

void ExplorerMainMenu::buildWindowMenu()
{
    QMenu* window = addMenu(QStringLiteral("explorer.menu.window"), L::string(QStringLiteral("explorer.menu.window")));
    m_minimize = addFixed(window, QStringLiteral("explorer.menu.minimize"), primaryKey(Qt::Key_M));
    connect(m_minimize, &QAction::triggered, this, [] {
        if (WindowTabGroup* group = keyGroup())
            group->showMinimized();
    });
    window->addSeparator();
    m_allTabs = window->addMenu(L::string(QStringLiteral("explorer.menu.showAllTabs")));
    m_allTabs->setObjectName(QStringLiteral("explorer.menu.showAllTabs"));
    m_allTabs->setAccessibleName(m_allTabs->title());
    connect(m_allTabs, &QMenu::aboutToShow, this, &ExplorerMainMenu::fillTabs);
    m_windowsMarker = window->addSeparator();
    connect(window, &QMenu::aboutToShow, this, [this, window] { fillWindows(window); });
}

QMenuBar* ExplorerMainMenu::attach(WindowTabGroup* group)
{
    if (!group)
        return nullptr;
    if (auto* bar = group->findChild<QMenuBar*>(menuBarName, Qt::FindDirectChildrenOnly)) {
        if (!m_bars.contains(bar)) {
            m_bars << bar;
            fillBar(bar);
        }
        return bar;
    }
    auto* bar = new QMenuBar(group);
    bar->setObjectName(menuBarName);
    bar->setAccessibleName(L::string(QStringLiteral("explorer.window.title")));
    if (group->layout())
        group->layout()->setMenuBar(bar);
    m_bars << bar;
    fillBar(bar);
    return bar;
}

void ExplorerMainMenu::showKeysWhileOpen(QMenu* menu)
{
    const auto commandItems = [this, menu] {
        QList<std::pair<QAction*, CommandID>> items;
        for (QAction* item : menu->actions())
            if (const std::optional<CommandID> id = commandOf(item); id && item == m_actions->action(*id))
                items.append({item, *id});
        return items;
    };
    connect(menu, &QMenu::aboutToShow, this, [this, commandItems] {
        for (const auto& [item, id] : commandItems())
            item->setShortcuts(m_actions->keys().keySequences(id));
    });
    connect(menu, &QMenu::aboutToHide, this, [commandItems] {
        for (const auto& [item, id] : commandItems())
            item->setShortcuts({});
    });
}

void ExplorerMainMenu::fillBar(QMenuBar* bar) const
{
    if (!bar)
        return;
    bar->clear();
    for (QMenu* menu : m_menus)
        bar->addMenu(menu);
}

QMenu* ExplorerMainMenu::menu(const QString& objectName) const
{
    for (QMenu* menu : m_menus)
        if (menu->objectName() == objectName)
            return menu;
    return nullptr;
}

QAction* ExplorerMainMenu::commandItem(CommandID id) const
{
    QAction* action = m_actions ? m_actions->action(id) : nullptr;
    return action && !action->associatedObjects().isEmpty() ? action : nullptr;
}

ResponderChain<CommandID> ExplorerMainMenu::responders() const
{
    ResponderChain<CommandID> chain;
    ExplorerWindowController* controller = m_responders.keyController ? m_responders.keyController() : nullptr;
    // A field being edited takes the edit commands as text commands; a list's own select-all is not meant.
    if (controller && controller->isTextEditing())
        chain.append(&m_focusTable);
    if (controller) {
        chain.append(&controller->actionTable());
        chain.append(&controller->listingTable());
    }
    chain.append(m_responders.application);
    return chain;
}

bool ExplorerMainMenu::perform(CommandID id)
{
    return responders().perform(id, commandItem(id));
}

void ExplorerMainMenu::validate(QMenu* menu)
{
    const ResponderChain<CommandID> chain = responders();
    ExplorerWindowController* controller = m_responders.keyController ? m_responders.keyController() : nullptr;
    for (QAction* item : menu->actions()) {
        const std::optional<CommandID> id = commandOf(item);
        if (!id || item->isSeparator())
            continue;
        // A submenu of fixed commands is always open to look at; its items say what works.
        if (item->menu() && !CommandCatalog::dynamicHeads().contains(*id)) {
            item->setEnabled(true);
            continue;
        }
        if (*id == CommandID::addFavorite)
            item->setText(title(controller ? controller->favoriteCommand() : CommandID::addFavorite));
        item->setEnabled(chain.validate(*id, item));
    }
}

void ExplorerMainMenu::menuAboutToShow(QMenu* menu)
{
    if (const std::optional<CommandID> head = CommandMenus::dynamicHead(menu))
        return fillDynamic(menu, *head);
    validate(menu);
}

void ExplorerMainMenu::fillDynamic(QMenu* menu, CommandID head)
{
    ExplorerWindowController* controller = m_responders.keyController ? m_responders.keyController() : nullptr;
    std::unique_ptr<QMenu> source;
    if (controller && m_responders.dynamicSubmenu)
        source.reset(m_responders.dynamicSubmenu(controller, head));
    CommandMenus::fill(menu, source.get());
}

void ExplorerMainMenu::fillTabs()
{
    m_allTabs->clear();
    WindowTabGroup* group = keyGroup();
    if (!group || group->windows().isEmpty())
        return CommandMenus::fill(m_allTabs, nullptr);
    for (TabbedWindow* window : group->windows()) {
        QAction* item = m_allTabs->addAction(window->title());
        item->setObjectName(QStringLiteral("explorer.menu.tabItem"));
        item->setCheckable(true);
        item->setChecked(group->selectedWindow() == window);
        connect(item, &QAction::triggered, this, [tab = QPointer(window)] {
            if (tab)
                tab->makeKeyAndOrderFront();
        });
    }
}

void ExplorerMainMenu::fillWindows(QMenu* windowMenu)
{
    const QList<QAction*> items = windowMenu->actions();
    for (qsizetype i = items.indexOf(m_windowsMarker) + 1; i > 0 && i < items.size(); ++i) {
        windowMenu->removeAction(items[i]);
        if (items[i]->parent() == windowMenu)
            items[i]->deleteLater();
    }
    WindowTabGroup* key = keyGroup();
    for (WindowTabGroup* group : WindowTabGroup::orderedGroups()) {
        TabbedWindow* selected = group->selectedWindow();
        if (!selected || group->identifier() != ExplorerWindowController::frameName)
            continue;
        auto* item = new QAction(selected->title(), windowMenu);
        item->setObjectName(windowItemName);
        item->setCheckable(true);
        item->setChecked(group == key);
        connect(item, &QAction::triggered, this, [window = QPointer(selected)] {
            if (!window)
                return;
            if (QWidget* top = window->tabGroup(); top && top->isMinimized())
                top->showNormal();
            window->makeKeyAndOrderFront();
        });
        windowMenu->addAction(item);
    }
}

}  // namespace qv::explorerapp

#include "moc_ExplorerMainMenu.cpp"
