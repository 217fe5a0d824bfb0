#include <QAction>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QSet>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/PropertiesWindow.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/SettingsMemberWrite.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/FolderTemplate.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;

namespace {

/// What a folder picker never does: it changes no file and opens no other window.
const QSet<CommandID>& refusedWhilePicking()
{
    static const QSet<CommandID> commands{
        CommandID::openNewTab,
        CommandID::openNewWindow,
        CommandID::eject,
        CommandID::services,
        CommandID::quickActions,
        CommandID::cut,
        CommandID::paste,
        CommandID::undo,
        CommandID::redo,
        CommandID::moveTo,
        CommandID::copyTo,
        CommandID::createShortcut,
        CommandID::delete_,
        CommandID::deletePermanently,
        CommandID::rename,
        CommandID::compress,
        CommandID::emptyTrash,
        CommandID::restoreFromTrash,
        CommandID::new_,
        CommandID::newFolder,
        CommandID::newShortcut,
        CommandID::newTextDocument,
        CommandID::newImage,
        CommandID::newWindow,
        CommandID::newTab,
        CommandID::media,
        CommandID::rotateLeft,
        CommandID::rotateRight,
        CommandID::setAsWallpaper,
        CommandID::optimizeFolder,
        CommandID::optimizeFolderForGeneralItems,
        CommandID::optimizeFolderForDocuments,
        CommandID::optimizeFolderForPictures,
        CommandID::optimizeFolderForMusic,
        CommandID::optimizeFolderForVideos,
    };
    return commands;
}

/// The commands that act on the listing's selection, run by the listing's table.
const QSet<CommandID>& selectionCommands()
{
    static const QSet<CommandID> commands{
        CommandID::open,
        CommandID::openWith,
        CommandID::openNewTab,
        CommandID::openNewWindow,
        CommandID::openInTerminal,
        CommandID::quickLook,
        CommandID::cut,
        CommandID::copy,
        CommandID::paste,
        CommandID::copyPath,
        CommandID::copyContents,
        CommandID::undo,
        CommandID::redo,
        CommandID::createShortcut,
        CommandID::delete_,
        CommandID::deletePermanently,
        CommandID::rename,
        CommandID::compress,
        CommandID::restoreFromTrash,
        CommandID::newFolder,
        CommandID::newShortcut,
        CommandID::newTextDocument,
        CommandID::newImage,
        CommandID::selectAll,
        CommandID::selectNone,
        CommandID::invertSelection,
        CommandID::play,
        CommandID::rotateLeft,
        CommandID::rotateRight,
        CommandID::setAsWallpaper,
        CommandID::properties,
    };
    return commands;
}

/// Heads of submenus, drop-down lists and ribbon tabs: their items carry their own commands.
const QSet<CommandID>& heads()
{
    static const QSet<CommandID> commands{
        CommandID::services,  CommandID::quickActions, CommandID::moveTo,         CommandID::copyTo,
        CommandID::new_,      CommandID::sort,         CommandID::groupBy,        CommandID::view,
        CommandID::iconStyle, CommandID::showSubmenu,  CommandID::recents,        CommandID::file,
        CommandID::edit,      CommandID::media,        CommandID::optimizeFolder, CommandID::more,
    };
    return commands;
}

bool isViewCommand(CommandID command)
{
    switch (command) {
    case CommandID::viewSmallIcons:
    case CommandID::viewMediumIcons:
    case CommandID::viewLargeIcons:
    case CommandID::viewExtraLargeIcons:
    case CommandID::viewList:
    case CommandID::viewDetails:
    case CommandID::viewTiles:
    case CommandID::viewContent:
    case CommandID::sortByName:
    case CommandID::sortByModified:
    case CommandID::sortByCreated:
    case CommandID::sortByKind:
    case CommandID::sortBySize:
    case CommandID::sortAscending:
    case CommandID::sortDescending:
    case CommandID::groupByNone:
    case CommandID::groupByName:
    case CommandID::groupByCreated:
    case CommandID::groupByModified:
    case CommandID::groupByKind:
    case CommandID::groupBySize:
    case CommandID::groupByTags:
    case CommandID::iconStyleGeneric:
    case CommandID::iconStyleByType:
    case CommandID::iconStyleThumbnail:
    case CommandID::showExtensions:
    case CommandID::showCheckboxes:
    case CommandID::showTooltips:
    case CommandID::showHidden:
    case CommandID::showSystemItems:
    case CommandID::fitColumns:
        return true;
    default:
        return false;
    }
}

}  // namespace

void ExplorerWindowController::buildCommandTables()
{
    for (const CommandID id : allCases<CommandID>()) {
        const auto validate = [this, id](QAction* item) {
            if ((id == CommandID::undo || id == CommandID::redo || id == CommandID::rename) && isTextEditing())
                return false;
            updateCommandContext();
            const explorer::CommandContext& context = *m_commandContext;
            const CommandID shown = id == CommandID::addFavorite && context.isFavorite ? CommandID::removeFavorite : id;
            if (item && item->isCheckable())
                item->setChecked(CommandCatalog::state(shown, context) == explorer::CommandState::on);
            return CommandCatalog::isEnabled(shown, context);
        };
        m_commandTable.add({id, [this, id] { performCommand(id); }, validate});
        if (!selectionCommands().contains(id))
            continue;
        m_listingTable.add({id,
                            [this, id] {
                                // The window's clipboard, undo and rename paths guard against field edits and
                                // pickers; the rest the listing runs on its selection.
                                switch (id) {
                                case CommandID::cut:
                                    return cut();
                                case CommandID::copy:
                                    return copy();
                                case CommandID::paste:
                                    return paste();
                                case CommandID::undo:
                                    return undoLastOperation();
                                case CommandID::redo:
                                    return redoLastOperation();
                                case CommandID::rename:
                                    return renameSelection();
                                case CommandID::selectAll:
                                    return selectAll();
                                case CommandID::quickLook:
                                    (void)quickLook();
                                    return;
                                default:
                                    m_list->perform(id);
                                }
                            },
                            validate});
    }
}

bool ExplorerWindowController::validate(CommandID command)
{
    const ActionRow<CommandID>* row = m_commandTable.find(command);
    return row && row->validate(nullptr);
}

void ExplorerWindowController::performCommand(CommandID command)
{
    if (command == CommandID::addFavorite) {
        // The menu showed Remove for a favorite: it does what it showed.
        if (!m_pasteboardChangeCount || *m_pasteboardChangeCount != m_pasteboard->changeCount())
            updateCommandContext();
        const explorer::CommandContext context = m_commandContext ? *m_commandContext : makeCommandContext();
        if (context.isFavorite)
            command = CommandID::removeFavorite;
    }
    perform(command);
}

bool ExplorerWindowController::perform(CommandID command)
{
    return dispatch(command);
}

bool ExplorerWindowController::dispatch(CommandID command)
{
    if (m_mode == ExplorerWindowMode::pickFolder && refusedWhilePicking().contains(command))
        return false;
    if (heads().contains(command))
        return false;
    if (selectionCommands().contains(command)) {
        // This computer shows drives, not the listing's items.
        if (explorer::ComputerLocation::isComputer(m_navigation.current()) && !m_list->isSearching())
            return false;
        m_listingTable.find(command)->perform();
        updateCommandContext();
        return true;
    }
    if (isViewCommand(command)) {
        performViewCommand(command);
        return true;
    }
    if (const std::optional<explorer::FolderTemplate> value = explorer::folderTemplate(command)) {
        Q_EMIT folderTemplateRequested(*value, commandFolder());
        return true;
    }
    switch (command) {
    case CommandID::share:
    case CommandID::refresh:
        performListExtra(command);
        return true;
    case CommandID::eject:
        if (const auto volume = (m_commandContext ? *m_commandContext : makeCommandContext()).ejectableVolume)
            m_list->perform(CommandID::eject, explorer::MenuTarget::volume(*volume));
        return true;
    case CommandID::emptyTrash:
        if (const std::optional<QString> trash = trashToEmpty())
            emptyTrash(*trash);
        return true;
    case CommandID::addFavorite:
        m_treeModel->addFavorite(commandFolder());
        return true;
    case CommandID::removeFavorite:
        m_treeModel->removeFavorite(commandFolder());
        return true;
    case CommandID::zoomIn:
    case CommandID::zoomOut: {
        const explorer::ViewMode current = m_list->viewMode();
        const explorer::ViewMode next =
            command == CommandID::zoomIn ? explorer::zoomIn(current) : explorer::zoomOut(current);
        if (next != current)
            stepViewMode(next);
        return true;
    }
    case CommandID::showNavigationPane:
    case CommandID::showPreviewPane:
    case CommandID::showPreviewDetails:
    case CommandID::showStatusBar:
        performShowCommand(command);
        return true;
    case CommandID::back:
    case CommandID::forward:
    case CommandID::up:
    case CommandID::find:
    case CommandID::newWindow:
    case CommandID::newTab:
    case CommandID::closeTab:
    case CommandID::closeWindow:
        performNavigationCommand(command);
        return true;
    case CommandID::collapseRibbon: {
        explorer::ExplorerSettings settings = m_settings;
        settings.ribbonCollapsed = !settings.ribbonCollapsed;
        commit(settings);
        return true;
    }
    case CommandID::options:
        if (m_services.openPreferences)
            m_services.openPreferences(QStringLiteral("explorer"), m_window ? m_window->tabGroup() : nullptr);
        return true;
    default:
        return false;
    }
}

void ExplorerWindowController::performListExtra(CommandID command)
{
    if (command == CommandID::share) {
        std::optional<QRect> anchor;
        if (CommandSurfaceView* surface = m_surface->surface())
            if (const auto at = surface->anchor(CommandID::share); at && at->widget)
                anchor = QRect(at->widget->mapToGlobal(at->rect.topLeft()), at->rect.size());
        m_list->shareSelection(anchor);
        return;
    }
    // Everything is read again: the listing, the tree's roots and loaded folders, the drives, and a phone's
    // catalogue, which only the agent's phones service can refresh.
    m_list->perform(CommandID::refresh);
    m_treeModel->invalidateRoots();
    m_tree->reloadRoots(true);
    refresh();
    if (explorer::PhoneLocation::isInsidePhone(m_navigation.current())) {
        std::shared_ptr<NotificationCenter> center = m_services.notifications;
        if (!center)
            center = BusNotificationCenter::session();
        (void)PhoneCatalogRefresh::post(*center);
    }
}

void ExplorerWindowController::performViewCommand(CommandID command)
{
    if (performPresentation(command))
        updateCommandContext();
}

void ExplorerWindowController::performShowCommand(CommandID command)
{
    explorer::ExplorerSettings settings = m_settings;
    switch (command) {
    case CommandID::showNavigationPane:
        settings.showsTree = !settings.showsTree;
        break;
    case CommandID::showPreviewPane:
        settings.showsPreview = !settings.showsPreview;
        break;
    case CommandID::showPreviewDetails:
        settings.showsPreviewDetails = !settings.showsPreviewDetails;
        break;
    case CommandID::showStatusBar:
        settings.showsStatusBar = !settings.showsStatusBar;
        break;
    default:
        return;
    }
    commit(settings);
}

void ExplorerWindowController::performNavigationCommand(CommandID command)
{
    switch (command) {
    case CommandID::back:
        return goBack();
    case CommandID::forward:
        return goForward();
    case CommandID::up:
        return goUp();
    case CommandID::find:
        return m_searchField->focusField();
    case CommandID::newWindow:
        if (m_factory)
            m_factory->openWindow(m_navigation.current(), nullptr, true, std::nullopt);
        return;
    case CommandID::newTab:
        return newWindowForTab();
    case CommandID::closeTab:
        if (m_window)
            m_window->performClose(TabbedWindow::CloseGesture::tab);
        return;
    case CommandID::closeWindow:
        return closeWindowWithTabs();
    default:
        return;
    }
}

void ExplorerWindowController::closeWindowWithTabs()
{
    if (!m_window)
        return;
    QList<QPointer<TabbedWindow>> windows;
    if (WindowTabGroup* group = m_window->tabGroup())
        for (TabbedWindow* window : group->windows())
            windows.append(window);
    if (windows.isEmpty())
        windows.append(m_window);
    // Each close may end a controller, this one included: only guarded pointers are touched after the first.
    for (const QPointer<TabbedWindow>& window : windows)
        if (window)
            window->performClose(TabbedWindow::CloseGesture::tab);
}

std::optional<QString> ExplorerWindowController::trashToEmpty() const
{
    if (const std::optional<QString> trash = explorer::TrashAccess::root(m_navigation.current(), m_trashURL))
        return trash;
    return m_trashURL;
}

void ExplorerWindowController::writeChangedSettings(const explorer::ExplorerSettings& before,
                                                    const explorer::ExplorerSettings& after)
{
    if (!m_services.settingsWriter)
        return;
    const QJsonObject whole = after.toJson().toObject();
    writeChangedMembers(*m_services.settingsWriter, m_services.preferences, explorer::ExplorerSettings::key(),
                        changedMembers(before.toJson().toObject(), whole), whole);
}

}  // namespace qv::explorerapp
