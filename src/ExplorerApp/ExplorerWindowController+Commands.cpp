#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/PreviewPanel.h"
#include "ExplorerApp/QuickLookPresenter.h"
#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/SelectionKind.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/UndoStack.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::CommandID;

void ExplorerWindowController::buildActions()
{
    buildCommandTables();
    wireContext();
    // Menus and keys come through the window's table, which the actions validated already; the surfaces pass their
    // commands on unchanged.
    connect(m_actions, &CommandActions::commandChosen, this, [this](CommandID command) {
        if (const ActionRow<CommandID>* row = m_commandTable.find(command))
            row->perform();
    });
    connect(m_surface, &CommandSurfaceHost::commandChosen, this, [this](CommandID command) { perform(command); });
    connect(m_list, &ListViewController::emptyTrashRequested, this, [this] { perform(CommandID::emptyTrash); });
    connect(m_list, &ListViewController::propertiesRequested, this, &ExplorerWindowController::showProperties);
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
    return m_treeModel->indexOfFavorite(commandFolder()) ? CommandID::removeFavorite : CommandID::addFavorite;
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
    if (explorer::TrashAccess::root(m_navigation.current(), m_trashURL))
        return sayRefusedInTrash(true);
    // The listing pastes, as from its own menu: a cut it moves is used up, on the clipboard too, so that a second
    // paste moves nothing and an undone move brings back no dimmed item.
    m_list->paste(m_navigation.current());
}

void ExplorerWindowController::sayRefusedInTrash(bool pasting)
{
    const QString note =
        L::string(pasting ? QStringLiteral("explorer.trash.noPaste") : QStringLiteral("explorer.trash.noNewItem"));
    m_statusBar->showNote(note);
    Q_EMIT statusNoteShown(note);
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

}  // namespace qv::explorerapp
