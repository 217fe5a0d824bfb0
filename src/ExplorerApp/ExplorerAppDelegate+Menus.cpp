#include <QMenu>
#include <QMenuBar>

#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExplorerMainMenu.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/SuitePreferencesOpener.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp {

using explorer::CommandID;

void ExplorerAppDelegate::setUpMainMenu()
{
    if (!m_environment.window.openPreferences)
        m_environment.window.openPreferences = makePreferencesOpener();
    const auto always = [](QAction*) { return true; };
    const auto hasKeyWindow = [](QAction*) { return TabbedWindow::keyWindow() != nullptr; };
    m_ownActions = {
        {CommandID::newWindow, [this] { openWindow(startFolder(), nullptr, true, std::nullopt); }, always},
        {CommandID::closeWindow,
         [] {
             if (TabbedWindow* key = TabbedWindow::keyWindow())
                 key->performClose(TabbedWindow::CloseGesture::window);
         },
         hasKeyWindow},
        {CommandID::closeTab,
         [] {
             if (TabbedWindow* key = TabbedWindow::keyWindow())
                 key->performClose(TabbedWindow::CloseGesture::tab);
         },
         hasKeyWindow},
    };
    m_mainMenu = new ExplorerMainMenu(
        {[this] { return keyController(); }, &ExplorerAppDelegate::dynamicSubmenu, &m_ownActions}, this);
    connect(m_mainMenu, &ExplorerMainMenu::preferencesRequested, this, &ExplorerAppDelegate::openRerurPreferences);
    connect(m_mainMenu, &ExplorerMainMenu::quitRequested, this, &ExplorerAppDelegate::terminate);
    connect(this, &ExplorerAppDelegate::menusNeedRebuild, this, &ExplorerAppDelegate::updateMainMenu);
    connect(this, &ExplorerAppDelegate::windowOpened, this, &ExplorerAppDelegate::attachMainMenu);
}

void ExplorerAppDelegate::updateMainMenu()
{
    std::pair<ShortcutPolicy, std::optional<QString>> wanted{m_rerur.shortcutPolicy(SatelliteModuleID::explorer),
                                                             m_rerur.language};
    if (m_menuBuiltFor == wanted)
        return;
    m_menuBuiltFor = wanted;
    m_mainMenu->rebuild(wanted.first);
}

void ExplorerAppDelegate::attachMainMenu(ExplorerWindowController* controller)
{
    TabbedWindow* window = controller ? controller->window() : nullptr;
    if (!window)
        return;
    m_mainMenu->attach(window->tabGroup());
    // A tab moved into a window of its own brings the menu along.
    connect(window, &TabbedWindow::tabGroupChanged, m_mainMenu, [menu = m_mainMenu, page = QPointer(window)] {
        if (page)
            menu->attach(page->tabGroup());
    });
}

ExplorerWindowController* ExplorerAppDelegate::keyController() const
{
    TabbedWindow* key = TabbedWindow::keyWindow();
    if (!key)
        return nullptr;
    for (ExplorerWindowController* controller : windowControllers())
        if (controller->window() == key)
            return controller;
    return nullptr;
}

QMenu* ExplorerAppDelegate::dynamicSubmenu(ExplorerWindowController* controller, CommandID head)
{
    return controller->dynamicSubmenu(head);
}

void ExplorerAppDelegate::openRerurPreferences()
{
    TabbedWindow* key = TabbedWindow::keyWindow();
    m_environment.window.openPreferences(QStringLiteral("explorer"), key ? key->tabGroup() : nullptr);
}

std::function<void(const QString&, QPointer<QWidget>)> ExplorerAppDelegate::makePreferencesOpener()
{
    SuitePreferencesOpener::Environment opening;
    opening.request = m_environment.preferencesRequest;
    std::shared_ptr<ExplorerDialogs> dialogs = m_environment.window.dialogs;
    if (!dialogs)
        dialogs = ExplorerDialogs::windowModal();
    opening.alert = [dialogs](QWidget* window, const QString& title, const QString& informative,
                              const QString& button) {
        (void)dialogs->showWarning(window, title, informative, button);
    };
    // The explorer is the file manager: it shows the agent itself, in a window of its own.
    opening.revealItem = [self = QPointer(this)](const QString& agent) {
        if (self)
            self->revealInNewWindow(agent);
    };
    opening.openFolder = [self = QPointer(this)](const QString& folder) {
        if (self)
            self->openWindow(folder, nullptr, true, std::nullopt);
    };
    return [opener = SuitePreferencesOpener(
                {QStringLiteral("explorer.alert.rerurMissing.title"),
                 QStringLiteral("explorer.alert.rerurMissing.message"),
                 QStringLiteral("explorer.alert.rerurMoved.message"), QStringLiteral("explorer.dialog.ok")},
                std::move(opening))](const QString& pane, QPointer<QWidget> window) { opener.open(pane, window); };
}

}  // namespace qv::explorerapp
