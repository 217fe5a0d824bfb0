#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include "ExplorerCore/CommandID.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"
#include "QuorvelleCoreUI/ResponderChain.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace qv {
class TabbedWindow;
class WindowTabGroup;
}  // namespace qv

namespace qv::explorerapp {

class CommandActions;
class ExplorerWindowController;

/// The explorer's main menu: the application menu (About, Preferences, Quit), the File, Edit and View menus of the
/// command catalogue and the Window menu. Every group window, browse or picker, carries a menu bar holding the same
/// menus, rebuilt as a whole when the shortcut policy or the language changes.
///
/// A command item carries its `CommandID` as data and shows every key of the policy (one action, the shown key
/// first); the keys themselves are answered by the window's own actions. A bar that holds the keyboard (after
/// Escape closed one of its menus) gives it back before a key an item shows is matched, so no key ever has two
/// live actions. The application's own items (Preferences, Quit, Minimize) take the policy's primary modifier. A chosen command, and each item's state before its menu
/// opens, go through the responder walk: the focused text field (edit commands), the key window's tables, then the
/// application's. Main thread only.
class ExplorerMainMenu final : public QObject {
    Q_OBJECT
public:
    /// Who answers the commands.
    struct Responders {
        /// The controller of the key window, browse or picker; none without one.
        std::function<ExplorerWindowController*()> keyController;
        /// The run-time submenu of a dynamic head (open with, move to...) for that window; none gives the empty item.
        /// The caller owns the menu it returns.
        std::function<QMenu*(ExplorerWindowController* controller, explorer::CommandID head)> dynamicSubmenu;
        /// What the application answers when no window takes a command; must outlive the menu.
        const ActionTable<explorer::CommandID>* application = nullptr;
    };

    explicit ExplorerMainMenu(Responders responders, QObject* parent = nullptr);
    ~ExplorerMainMenu() override;

    /// Builds every menu anew for the policy, in the current language, and hands the new menus to every bar.
    void rebuild(ShortcutPolicy policy);
    /// The policy of the last build; none before the first.
    const std::optional<ShortcutPolicy>& policy() const { return m_policy; }

    /// Gives the group window a menu bar with the current menus, once; every later build reaches it too.
    QMenuBar* attach(WindowTabGroup* group);

    /// The menus of the last build in menu-bar order: the application menu, the command menus, Window.
    QList<QMenu*> menus() const { return m_menus; }
    /// The menu-bar menu of that object name ("explorer.menu.app", the command heads' "menu.file"...,
    /// "explorer.menu.window"); none when absent.
    QMenu* menu(const QString& objectName) const;
    /// The command's item of the last build; none when the main menu does not show it.
    QAction* commandItem(explorer::CommandID id) const;
    QAction* aboutItem() const { return m_about; }
    QAction* preferencesItem() const { return m_preferences; }
    QAction* quitItem() const { return m_quit; }
    QAction* minimizeItem() const { return m_minimize; }
    QMenu* showAllTabsMenu() const { return m_allTabs; }

    /// The responders of a command now, first to last.
    ResponderChain<explorer::CommandID> responders() const;
    /// Sets the enabled state, check mark and title of the menu's own items (heads included), as its opening does.
    void validate(QMenu* menu);
    /// Runs a chosen command through the responders; false when nobody answered it or it is disabled.
    bool perform(explorer::CommandID id);

Q_SIGNALS:
    void preferencesRequested();
    void quitRequested();
    /// A build finished; every bar shows the new menus.
    void rebuilt();

private:
    /// The key with the policy's primary modifier, as the application's own items take it.
    QKeySequence primaryKey(Qt::Key key) const;
    /// Gives the command items of `menu` their keys while it is open, and takes them back when it closes.
    void showKeysWhileOpen(QMenu* menu);
    QMenu* addMenu(const QString& objectName, const QString& title);
    QAction* addFixed(QMenu* menu, const QString& titleKey, const QKeySequence& key);
    void buildApplicationMenu(const QString& appName);
    void buildCommandMenus();
    void buildWindowMenu();
    void menuAboutToShow(QMenu* menu);
    void fillDynamic(QMenu* menu, explorer::CommandID head);
    void fillWindows(QMenu* windowMenu);
    void fillTabs();
    void fillBar(QMenuBar* bar) const;

    Responders m_responders;
    ActionTable<explorer::CommandID> m_focusTable;
    std::optional<ShortcutPolicy> m_policy;
    // Holds every menu and action of the current build; they go with it.
    std::unique_ptr<QWidget> m_owner;
    CommandActions* m_actions = nullptr;
    QList<QMenu*> m_menus;
    QList<QPointer<QMenuBar>> m_bars;
    QAction* m_about = nullptr;
    QAction* m_preferences = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_minimize = nullptr;
    QMenu* m_allTabs = nullptr;
    // The first item of the window list, which the Window menu rebuilds from there on each opening.
    QAction* m_windowsMarker = nullptr;
};

}  // namespace qv::explorerapp
