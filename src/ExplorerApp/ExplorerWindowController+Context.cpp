#include <QLoggingCategory>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/NavigationState.h"
#include "ExplorerCore/TextContent.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/UndoStack.h"
#include "ExplorerCore/ViewMode.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"

namespace qv::explorerapp {

Q_LOGGING_CATEGORY(lcExplorerWritability, "app.quorvelle.explorer.writability")

using explorer::CommandContext;
using explorer::CommandID;
using explorer::ViewMode;

namespace {

CommandID viewCommand(ViewMode mode)
{
    switch (mode) {
    case ViewMode::smallIcons:
        return CommandID::viewSmallIcons;
    case ViewMode::mediumIcons:
        return CommandID::viewMediumIcons;
    case ViewMode::largeIcons:
        return CommandID::viewLargeIcons;
    case ViewMode::extraLargeIcons:
        return CommandID::viewExtraLargeIcons;
    case ViewMode::list:
        return CommandID::viewList;
    case ViewMode::details:
        return CommandID::viewDetails;
    case ViewMode::tiles:
        return CommandID::viewTiles;
    case ViewMode::content:
        return CommandID::viewContent;
    }
    return CommandID::viewDetails;
}

}  // namespace

void ExplorerWindowController::wireContext()
{
    // The listing asks before a rename begins; the answer is the one the check found, never a disk read here.
    m_list->setFolderWritable([self = QPointer(this)] { return !self || self->m_isFolderWritable; });
    connect(m_list, &ListViewController::zoomScrollRequested, this, &ExplorerWindowController::zoomBy);
    connect(m_list, &ListViewController::zoomMagnifyRequested, this, &ExplorerWindowController::zoomMagnification);
    connect(m_list, &ListViewController::statusChanged, this, &ExplorerWindowController::updateCommandContext);
    connect(m_tree, &TreeViewController::renamingChanged, this, &ExplorerWindowController::updateCommandContext);
    connect(this, &ExplorerWindowController::folderTemplateRequested, this,
            [this](explorer::FolderTemplate value, const QString& folder) { setTemplate(value, folder); });
    connect(this, &ExplorerWindowController::refreshed, this, &ExplorerWindowController::updateWritability);
    connect(m_treeModel.get(), &explorer::TreeModel::connectedPhonesChanged, this,
            &ExplorerWindowController::updateWritability);
}

QString ExplorerWindowController::commandFolder() const
{
    const explorer::SelectionKind::Value kind = m_list->selectionKind();
    if (std::holds_alternative<explorer::SelectionKind::Folder>(kind)
        || std::holds_alternative<explorer::SelectionKind::Volume>(kind))
        if (const std::optional<explorer::FileEntry> entry = m_list->singleSelectedEntry())
            return entry->id;
    return m_navigation.current();
}

CommandContext ExplorerWindowController::makeCommandContext()
{
    CommandContext context = CommandContext::neutral(m_navigation.current());
    context.selection = m_list->selectionKind();
    context.folder = m_navigation.current();
    context.isFolderWritable = m_isFolderWritable;
    context.isInTrash = explorer::TrashAccess::root(m_navigation.current(), m_trashURL).has_value();
    context.clipboardHasContent = m_clipboardHasContent;
    context.isSearching = m_list->isSearching();
    context.itemCount = m_list->distinctItemCount();
    context.canGoBack = m_navigation.canGoBack();
    context.canGoForward = m_navigation.canGoForward();
    context.canGoUp = m_navigation.canGoUp();
    // A picker has no runner: nothing to undo there.
    const bool hasRunner = m_mode == ExplorerWindowMode::browse;
    const bool listRenaming = m_list->isRenaming();
    context.canUndo = hasRunner && m_undoStack->canUndo() && !listRenaming;
    context.canRedo = hasRunner && m_undoStack->canRedo() && !listRenaming;
    // The titles keep naming the step while a name is edited, so that the menu does not jump.
    if (hasRunner) {
        if (const auto entry = m_undoStack->peek())
            context.undoLabelKey = entry->label;
        if (const auto entry = m_undoStack->peekRedo())
            context.redoLabelKey = entry->label;
    }
    context.viewMode = m_list->viewMode();
    context.sort = m_list->sort();
    context.groupField = m_settings.groupField;
    context.settings = m_settings;
    context.settings.defaultViewMode = context.viewMode;
    context.isFavorite = m_treeModel->indexOfFavorite(commandFolder()).has_value();
    context.selectionTypes = m_list->selectionContentClasses();
    context.isPickingFolder = m_mode == ExplorerWindowMode::pickFolder;
    context.isRenaming = listRenaming || m_tree->isRenaming();
    if (m_folderTemplate)
        context.folderTemplate = m_folderTemplate->folderTemplate;
    context.canRestore = m_listSnapshot.canRestore;
    context.trashHasItems = m_trashHasItems;
    context.ejectableVolume = m_listSnapshot.ejectableVolume;
    if (const std::optional<explorer::FileEntry> single = m_list->singleSelectedEntry())
        context.selectionIsPlainText =
            !single->isDirectory && explorer::TextFileContent::isCopyable(single->contentType);
    return context;
}

void ExplorerWindowController::updateCommandContext()
{
    // Another program's copy moves the clipboard's change count: the mirror reads it again and says so.
    const quint64 count = m_pasteboard->changeCount();
    if (m_pasteboardChangeCount != count) {
        m_pasteboardChangeCount = count;
        m_pasteboard->refresh();
    }
    m_clipboardHasContent = m_pasteboard->hasFiles() || !m_list->clipboard().isEmpty();
    CommandContext context = makeCommandContext();
    if (m_commandContext == context)
        return;
    m_commandContext = context;
    m_actions->setContext(context);
    m_surface->setContext(context);
    m_statusBar->updateViewMode(context.viewMode);
    Q_EMIT commandContextChanged(context);
}

void ExplorerWindowController::updateWritability()
{
    const QString folder = m_navigation.current();
    const quint64 generation = ++m_writabilityGeneration;
    m_writabilityJob.requestStop();
    const bool computer = explorer::ComputerLocation::isComputer(folder);
    if (m_isFolderWritable == computer) {
        m_isFolderWritable = !computer;
        updateCommandContext();
    }
    if (computer) {
        m_writabilityJob = {};
        return;
    }
    m_writabilityJob =
        runIo([fs = m_services.fs, folder](std::stop_token stop) { return fs->isWritable(folder, stop); });
    whenFinished(
        m_writabilityJob.future(), this, [self = QPointer(this), folder, generation](std::optional<bool> answer) {
            // A newer check, or another folder shown since: this answer is for nobody.
            if (!answer || !self || generation != self->m_writabilityGeneration
                || self->m_navigation.current() != folder)
                return;
            const bool disk = *answer;
            const bool writable = explorer::FolderWritability::isWritable(folder, disk, self->m_phonesWithSpace);
            if (writable != disk)
                qCDebug(lcExplorerWritability).noquote()
                    << QStringLiteral("pasta de celular: disco=%1 final=%2 %3")
                           .arg(disk ? u"true" : u"false", writable ? u"true" : u"false",
                                QString::fromLatin1(folder.toUtf8().toPercentEncoding("/ ")));
            self->m_isFolderWritable = writable;
            self->updateCommandContext();
            Q_EMIT self->writabilityAnswered(folder, writable);
        });
}

void ExplorerWindowController::zoomBy(double delta)
{
    const ViewMode current = m_list->viewMode();
    const ViewMode next = explorer::ViewModeZoom::fromScroll(delta, current, m_zoomAccumulator);
    if (next != current)
        stepViewMode(next);
}

void ExplorerWindowController::zoomMagnification(double magnification)
{
    const ViewMode current = m_list->viewMode();
    const ViewMode next = explorer::ViewModeZoom::fromMagnification(magnification, current, m_magnifyAccumulator);
    if (next != current)
        stepViewMode(next);
}

void ExplorerWindowController::stepViewMode(ViewMode next)
{
    // Through the view command, so that a zoom step is stored as a choice from a menu would be.
    perform(viewCommand(next));
}

void ExplorerWindowController::focusList()
{
    if (explorer::ComputerLocation::isComputer(m_navigation.current()) && !m_list->isSearching()) {
        if (QWidget* view = m_drives->view(); view && view->window())
            view->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_list->focus();
}

}  // namespace qv::explorerapp
