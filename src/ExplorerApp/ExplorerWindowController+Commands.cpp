#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/PreviewPanel.h"
#include "ExplorerApp/QuickLookPresenter.h"
#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/SelectionKind.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/UndoStack.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::CommandID;

void ExplorerWindowController::buildActions()
{
    connect(m_actions, &CommandActions::commandChosen, this, [this](CommandID command) { perform(command); });
    connect(m_surface, &CommandSurfaceHost::commandChosen, this, [this](CommandID command) { perform(command); });
}

bool ExplorerWindowController::isTextEditing() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !m_window || !m_window->isAncestorOf(focus))
        return false;
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus);
}

CommandID ExplorerWindowController::favoriteCommand() const
{
    return m_treeModel->indexOfFavorite(pickedFolder()) ? CommandID::removeFavorite : CommandID::addFavorite;
}

void ExplorerWindowController::updateCommandContext()
{
    m_clipboardHasContent = m_pasteboard->hasFiles() || !m_list->clipboard().isEmpty();
    explorer::CommandContext context = explorer::CommandContext::neutral(m_navigation.current());
    qint64 files = 0;
    qint64 folders = 0;
    for (const qint64 index : m_list->selection().selected())
        if (index >= 0 && index < m_list->entries().size())
            ++(m_list->entries()[index].isDirectory ? folders : files);
    context.selection = explorer::SelectionKind::of(files, folders, 0);
    context.clipboardHasContent = m_clipboardHasContent;
    context.itemCount = m_list->distinctItemCount();
    context.canGoBack = m_navigation.canGoBack();
    context.canGoForward = m_navigation.canGoForward();
    context.canGoUp = m_navigation.canGoUp();
    context.canUndo = m_mode == ExplorerWindowMode::browse && m_undoStack->canUndo();
    context.canRedo = m_mode == ExplorerWindowMode::browse && m_undoStack->canRedo();
    context.viewMode = m_list->viewMode();
    context.sort = m_list->sort();
    context.groupField = m_list->groupField();
    context.settings = m_settings;
    context.isFavorite = m_treeModel->indexOfFavorite(pickedFolder()).has_value();
    context.isPickingFolder = m_mode == ExplorerWindowMode::pickFolder;
    context.isRenaming = m_list->isRenaming();
    m_actions->setContext(context);
    m_surface->setContext(context);
}

bool ExplorerWindowController::validate(CommandID command)
{
    if ((command == CommandID::undo || command == CommandID::redo || command == CommandID::rename) &&
        isTextEditing())
        return false;
    if (command == CommandID::addFavorite)
        command = favoriteCommand();
    updateCommandContext();
    return m_actions->context() && explorer::CommandCatalog::isEnabled(command, *m_actions->context());
}

bool ExplorerWindowController::perform(CommandID command)
{
    switch (command) {
    case CommandID::back:
        goBack();
        return true;
    case CommandID::forward:
        goForward();
        return true;
    case CommandID::up:
        goUp();
        return true;
    case CommandID::refresh:
        m_tree->reloadRoots(true);
        refresh();
        return true;
    case CommandID::newTab:
        newWindowForTab();
        return true;
    case CommandID::newWindow:
        if (m_factory)
            m_factory->openWindow(m_navigation.current(), nullptr, true, std::nullopt);
        return true;
    case CommandID::closeTab:
    case CommandID::closeWindow:
        if (command == CommandID::closeWindow && m_window && m_window->tabGroup())
            m_window->tabGroup()->close();
        else if (m_window)
            m_window->performClose(TabbedWindow::CloseGesture::tab);
        return true;
    case CommandID::addFavorite:
    case CommandID::removeFavorite:
        if (favoriteCommand() == CommandID::removeFavorite)
            m_treeModel->removeFavorite(pickedFolder());
        else
            m_treeModel->addFavorite(pickedFolder());
        return true;
    case CommandID::quickLook:
        return quickLook();
    case CommandID::cut:
        cut();
        return true;
    case CommandID::copy:
        copy();
        return true;
    case CommandID::paste:
        paste();
        return true;
    case CommandID::selectAll:
        selectAll();
        return true;
    case CommandID::undo:
        undoLastOperation();
        return true;
    case CommandID::redo:
        redoLastOperation();
        return true;
    case CommandID::rename:
        renameSelection();
        return true;
    case CommandID::showNavigationPane:
    case CommandID::showPreviewPane:
    case CommandID::showStatusBar:
    case CommandID::showPreviewDetails: {
        explorer::ExplorerSettings settings = m_settings;
        if (command == CommandID::showNavigationPane)
            settings.showsTree = !settings.showsTree;
        else if (command == CommandID::showPreviewPane)
            settings.showsPreview = !settings.showsPreview;
        else if (command == CommandID::showStatusBar)
            settings.showsStatusBar = !settings.showsStatusBar;
        else
            settings.showsPreviewDetails = !settings.showsPreviewDetails;
        commit(settings);
        return true;
    }
    case CommandID::collapseRibbon: {
        explorer::ExplorerSettings settings = m_settings;
        settings.ribbonCollapsed = !settings.ribbonCollapsed;
        commit(settings);
        return true;
    }
    case CommandID::find:
        m_searchField->focusField();
        return true;
    default:
        if (performPresentation(command)) {
            updateCommandContext();
            return true;
        }
        // Everything else acts on the listing's items.
        if (explorer::ComputerLocation::isComputer(m_navigation.current()) && !m_list->isSearching())
            return false;
        m_list->perform(command);
        updateCommandContext();
        return true;
    }
}

bool ExplorerWindowController::quickLook()
{
    const QStringList selected = m_list->selectedPaths();
    if (selected.isEmpty())
        return false;
    QuickLookPresenter& presenter = QuickLookPresenter::shared();
    if (presenter.isPresenting()) {
        presenter.close();
        return true;
    }
    return presenter.present(selected, m_window);
}

void ExplorerWindowController::cut()
{
    if (m_mode != ExplorerWindowMode::browse)
        return;
    m_list->cancelRenameOnClick();
    explorer::ClipboardState state;
    state.cut(m_list->selectedPaths());
    m_list->setClipboard(state);
    m_pasteboard->write(state);
    updateCommandContext();
}

void ExplorerWindowController::copy()
{
    m_list->cancelRenameOnClick();
    explorer::ClipboardState state;
    state.copy(m_list->selectedPaths());
    m_list->setClipboard(state);
    m_pasteboard->write(state);
    updateCommandContext();
}

void ExplorerWindowController::paste()
{
    if (m_mode != ExplorerWindowMode::browse)
        return;
    const explorer::ClipboardState state = m_pasteboard->read().value_or(m_list->clipboard());
    m_runner->paste(state, m_navigation.current(), [self = QPointer(this)] {
        if (self)
            self->updateCommandContext();
    });
}

void ExplorerWindowController::selectAll()
{
    m_list->cancelRenameOnClick();
    m_list->selectEverything();
}

void ExplorerWindowController::undoLastOperation()
{
    if (!isTextEditing() && m_mode == ExplorerWindowMode::browse)
        m_runner->undoLast();
}

void ExplorerWindowController::redoLastOperation()
{
    if (!isTextEditing() && m_mode == ExplorerWindowMode::browse)
        m_runner->redoLast();
}

void ExplorerWindowController::renameSelection()
{
    if (!isTextEditing() && m_mode == ExplorerWindowMode::browse)
        m_list->renameSelected();
}

void ExplorerWindowController::focusList()
{
    m_list->focus();
}

}  // namespace qv::explorerapp
