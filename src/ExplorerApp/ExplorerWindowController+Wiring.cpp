#include <QFileInfo>
#include <QKeyEvent>
#include <QSet>

#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/PreviewPaneController.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/ExplorerAction.h"
#include "ExplorerCore/OperationReport.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TrashOriginsStore.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/UndoStack.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::CommandID;

void ExplorerWindowController::wireTreeSelection()
{
    connect(m_tree, &TreeViewController::folderSelected, this, &ExplorerWindowController::goTo);
    connect(m_tree, &TreeViewController::fileSelected, this, [this](const QString& file) { reveal(file); });
    connect(m_tree, &TreeViewController::fileActivated, this, [this](const QString& file) {
        if (m_settings.recentFileDoubleClick == explorer::RecentFileActivation::open)
            openFile(file);
        else
            reveal(file);
    });
}

void ExplorerWindowController::wireRunner()
{
    if (m_mode == ExplorerWindowMode::pickFolder) {
        // A picker changes no file: its menus hide the file commands and its views get no runner.
        m_tree->setHiddenCommands(explorer::CommandCatalog::commandsHiddenWhilePickingFolder());
        m_list->setRenameHidden(true);
    } else {
        m_tree->setRunner(m_runner);
        m_list->setRunner(m_runner, m_undoStack.get());
    }
    m_runner->setHost(m_window);
    m_runner->setPhoneFreeSpace([self = QPointer(this)](const QString& path) -> std::optional<quint64> {
        return self ? self->phoneFreeSpace(path) : std::nullopt;
    });
    connect(m_runner, &OperationRunner::finished, this, &ExplorerWindowController::operationFinished);
}

void ExplorerWindowController::operationFinished(const explorer::OperationReport& report)
{
    m_list->reload();
    if (m_list->isSearching()) {
        // The hits are not read again as a folder is: those the operation took away leave them.
        QStringList touched;
        for (const explorer::ItemOutcome& outcome : report.outcomes)
            if (outcome.succeeded())
                touched.append(outcome.source);
        m_list->dropGoneSearchHits(touched);
    }
    QStringList changed;
    QList<explorer::ItemOutcome> moved;
    for (const explorer::ItemOutcome& outcome : report.outcomes) {
        const QString from = QFileInfo(outcome.source).path();
        if (!changed.contains(from))
            changed.append(from);
        if (outcome.destination) {
            const QString to = QFileInfo(*outcome.destination).path();
            if (!changed.contains(to))
                changed.append(to);
        }
        moved.append(outcome);
    }
    // The tree reads both folders of a move again and keeps the moved folder's open rows open at its new place.
    if (!changed.isEmpty())
        m_tree->refreshFolders(changed, moved);
    const qsizetype skipped = report.skipped().size();
    if (skipped > 0 && report.failures().isEmpty()) {
        const QString note = L::count("explorer.report.skipped", skipped);
        m_statusBar->showNote(note);
        Q_EMIT statusNoteShown(note);
    }
    pruneRecents();
    syncTrashOrigins(report);
    updateTrashContents();
    updateCommandContext();
}

void ExplorerWindowController::wireContextMenus()
{
    TreeViewController::WindowSources sources;
    sources.clipboardHasContent = [self = QPointer(this)] { return self && self->m_pasteboard->hasFiles(); };
    sources.quickActionsSubmenu = [self = QPointer(this)](const QString& folder) -> QMenu* {
        return self ? self->quickActionsSubmenu({folder}) : nullptr;
    };
    sources.trashHasContent = [self = QPointer(this)](const QString& trash) {
        if (!self)
            return explorer::TrashAccess::hasContent(trash);
        return explorer::TrashAccess::hasContent(
            explorer::TrashAccess::emptyingScope(trash, self->m_trashURL, explorer::TrashAccess::mountedVolumeTrashes(),
                                                 self->m_settings.showsVolumeTrashItems));
    };
    // A volume's row offers Eject by the window's answers, which may come while its menu is open.
    sources.isEjectable = [self = QPointer(this)](const QString& volume) -> std::optional<bool> {
        return self && self->m_ejectableVolumes ? self->m_ejectableVolumes->canEject(volume) : std::optional(false);
    };
    m_tree->setWindowSources(std::move(sources));
    // The listing's context menu (open in a target, favorites, properties, eject) plugs in here with the listing's
    // commands: its callbacks go to `open`, the tree model's favorites and the window's commands.
    m_list->setFolderWritable(
        [self = QPointer(this)] { return !self || QFileInfo(self->currentFolder()).isWritable(); });
    connect(m_tree, &TreeViewController::listKey, this, [this](QKeyEvent* event, bool* handled) {
        if (event->key() == Qt::Key_Backspace) {
            goBack();
            *handled = true;
        }
    });
    connect(m_tree, &TreeViewController::menuAction, this, &ExplorerWindowController::performTreeMenu);
}

void ExplorerWindowController::wireListEvents()
{
    connect(m_list, &ListViewController::openRequested, this, &ExplorerWindowController::openItem);
    connect(m_list, &ListViewController::revealResultRequested, this,
            [this](const explorer::FileEntry& entry) { reveal(entry.id); });
    connect(m_list, &ListViewController::statusChanged, this, [this] {
        updateStatus();
        showSelectionInPreview();
        if (m_pickBar)
            m_pickBar->showChosen(pickedFolder());
    });
    connect(m_list, &ListViewController::commandStateChanged, this, &ExplorerWindowController::updateCommandContext);
    // A new listing changes the item count the status line and the commands show.
    connect(m_list, &ListViewController::listingAdopted, this, [this] {
        updateStatus();
        updateCommandContext();
    });
    connect(m_list, &ListViewController::filterChanged, this, [this](explorer::ListingFilter filter) {
        m_tree->applyFilter(filter);
        if (filter == m_settings.filter)
            return;
        explorer::ExplorerSettings settings = m_settings;
        settings.filter = filter;
        commit(settings);
    });
    connect(m_drives, &DrivesViewController::openRequested, this,
            [this](const QString& id) { open(id, m_settings.openTarget); });
    connect(m_preview, &PreviewPaneController::commandRequested, this,
            [this](CommandID command, QRect, QWidget*) { perform(command); });
    connect(m_pasteboard, &PasteboardMirror::changed, this, &ExplorerWindowController::updateCommandContext);
    connect(m_undoStack.get(), &explorer::UndoStack::changed, this, &ExplorerWindowController::updateCommandContext);
}

void ExplorerWindowController::wireBars()
{
    // The path bar widget's `navigate` and `openFile` go to `goTo` and `openItem`, its end of editing to
    // `focusList`, once it takes the path-bar row.
    connect(m_statusBar, &StatusBarView::viewModeRequested, this, &ExplorerWindowController::setViewMode);
}

void ExplorerWindowController::wireTreeModel()
{
    // The model drops its roots only after announcing the favorites: the reload waits for the next turn of the
    // loop, or it would adopt the roots being dropped.
    connect(m_treeModel.get(), &explorer::TreeModel::favoritesChanged, this, [this] {
        QMetaObject::invokeMethod(
            m_tree,
            [tree = QPointer(m_tree)] {
                if (tree)
                    tree->reloadRoots();
            },
            Qt::QueuedConnection);
        updateCommandContext();
    });
    connect(
        m_treeModel.get(), &explorer::TreeModel::rootsChanged, m_tree, [tree = m_tree] { tree->reloadRoots(); },
        Qt::QueuedConnection);
    connect(m_treeModel.get(), &explorer::TreeModel::recentsChanged, this, [this] { m_tree->reloadRecents(); });
    connect(m_treeModel.get(), &explorer::TreeModel::connectedPhonesChanged, this,
            &ExplorerWindowController::applyPhones);
    applyPhones(m_treeModel->connectedPhones());
}

void ExplorerWindowController::wireListRequests()
{
    connect(m_list, &ListViewController::openInTargetRequested, this,
            [this](const QString& path, explorer::OpenTarget target) { open(path, target); });
    connect(m_list, &ListViewController::navigateRequested, this, [this](const explorer::ExplorerAction& action) {
        using Command = explorer::ExplorerAction::Command;
        const auto* command = std::get_if<Command>(&action.value);
        if (!command)
            return;
        if (*command == Command::back)
            goBack();
        else if (*command == Command::forward)
            goForward();
        else if (*command == Command::up)
            goUp();
    });
    connect(m_list, &ListViewController::addFavoriteRequested, this,
            [this](const QString& path) { m_treeModel->addFavorite(path); });
    connect(m_list, &ListViewController::removeFavoriteRequested, this,
            [this](const QString& path) { m_treeModel->removeFavorite(path); });
    connect(m_list, &ListViewController::pasteFinished, this, &ExplorerWindowController::updateCommandContext);
    connect(m_list, &ListViewController::refusedInTrash, this, &ExplorerWindowController::sayRefusedInTrash);
}

void ExplorerWindowController::answerListSources()
{
    ListViewController::WindowSources sources;
    sources.isFavorite = [self = QPointer(this)](const QString& folder) {
        return self && self->m_treeModel->indexOfFavorite(folder).has_value();
    };
    sources.canRestoreFromTrash = [self = QPointer(this)](const QStringList& paths) {
        return self && self->m_trashOrigins && self->m_trashOrigins->origins().canRestore(paths);
    };
    sources.isSelectionInTrash = [self = QPointer(this)](const QStringList& paths) {
        if (!self || paths.isEmpty())
            return false;
        for (const QString& path : paths)
            if (!explorer::TrashAccess::root(path, self->m_trashURL))
                return false;
        return true;
    };
    sources.trashFolderState = [self = QPointer(this)]() -> std::pair<bool, bool> {
        if (!self || !self->m_trashURL || self->currentFolder() != *self->m_trashURL)
            return {false, false};
        // Read off the window's thread with every refresh and trash change.
        return {true, self->m_trashHasItems};
    };
    sources.clipboardHasFiles = [self = QPointer(this)] { return self && self->m_pasteboard->hasFiles(); };
    sources.presentationSubmenus = [self = QPointer(this)] {
        return self ? self->presentationSubmenus() : QHash<CommandID, QMenu*>();
    };
    sources.optimizeSubmenu = [self = QPointer(this)](const QString& folder) -> QMenu* {
        return self ? self->optimizeSubmenu(folder) : nullptr;
    };
    sources.quickActionsSubmenu = [self = QPointer(this)](const QStringList& paths) -> QMenu* {
        return self ? self->quickActionsSubmenu(paths) : nullptr;
    };
    // A volume's row offers Eject by the window's answers, which may come while its menu is open.
    sources.isEjectable = [self = QPointer(this)](const QString& volume) -> std::optional<bool> {
        return self && self->m_ejectableVolumes ? self->m_ejectableVolumes->canEject(volume) : std::optional(false);
    };
    m_list->setWindowSources(std::move(sources));
}

}  // namespace qv::explorerapp
