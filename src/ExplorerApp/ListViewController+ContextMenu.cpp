#include <QMenu>
#include <QPointer>

#include "ExplorerApp/ExplorerContextMenu.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerCore/ContextMenuModel.h"
#include "ExplorerCore/TextContent.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::CommandID;
using explorer::MenuTarget;

explorer::MenuTarget ListViewController::menuTarget() const
{
    const QString folder = m_currentFolder.value_or(QStringLiteral("/"));
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return MenuTarget::emptyArea(folder);
    if (paths.size() > 1) {
        for (const QString& path : paths)
            if (isVolume(path))
                return MenuTarget::volumes(paths);
        return MenuTarget::file(paths);
    }
    const std::optional<explorer::FileEntry> focused = focusedEntry();
    if (!focused || !focused->isDirectory || focused->isPackage)
        return MenuTarget::file(paths);
    return isVolume(focused->id) ? MenuTarget::volume(focused->id) : MenuTarget::folder(focused->id);
}

std::unique_ptr<QMenu> ListViewController::contextMenu(const QPoint& viewportPosition)
{
    if (!m_currentFolder)
        return nullptr;
    cancelRenameOnClick();
    const int row = m_table->indexAt(viewportPosition).row();
    const std::optional<qsizetype> entry = row >= 0 ? m_rows->entry(row) : std::nullopt;
    if (!entry || *entry >= m_entries.size()) {
        m_selection.clear();
        m_cursor.reset();
    } else if (m_selection.isSelected(*entry)) {
        // A click inside the selection acts on all of it.
        return makeContextMenu();
    } else {
        m_selection.click(*entry, explorer::ClickModifier::none);
        m_cursor = *entry;
    }
    syncSelection();
    return makeContextMenu();
}

std::unique_ptr<QMenu> ListViewController::makeContextMenu()
{
    const MenuTarget target = menuTarget();
    m_pendingMenuTarget = target;
    const bool isFile = target.kind == MenuTarget::Kind::file;
    const bool isFolder = target.kind == MenuTarget::Kind::folder;
    const bool isEmptyArea = target.kind == MenuTarget::Kind::emptyArea;

    QHash<CommandID, QMenu*> submenus;
    if (isFile && target.paths.size() == 1)
        if (std::unique_ptr<QMenu> openWith = openWithSubmenu())
            submenus.insert(CommandID::openWith, openWith.release());
    if ((isFolder || isEmptyArea) && m_sources.optimizeSubmenu)
        if (QMenu* optimize = m_sources.optimizeSubmenu(target.paths.first()))
            submenus.insert(CommandID::optimizeFolder, optimize);
    if (isEmptyArea && m_sources.presentationSubmenus) {
        const QHash<CommandID, QMenu*> presentation = m_sources.presentationSubmenus();
        for (auto it = presentation.constBegin(); it != presentation.constEnd(); ++it) {
            if (QMenu* replaced = submenus.take(it.key()))
                delete replaced;
            if (it.value())
                submenus.insert(it.key(), it.value());
        }
    }
    if ((isFile || isFolder) && m_sources.quickActionsSubmenu)
        if (QMenu* quickActions = m_sources.quickActionsSubmenu(target.paths))
            submenus.insert(CommandID::quickActions, quickActions);
    // Linux has no Services: its stand-in offers no submenu, so the head never shows.

    const QSet<explorer::ContentClass> classes = isFile ? selectionContentClasses() : QSet<explorer::ContentClass>();
    QSet<CommandID> hidden = m_hiddenCommands;
    hidden.insert(CommandID::services);
    const bool writable = !m_isFolderWritable || m_isFolderWritable();
    if (!writable || m_isSearching)
        hidden.insert(CommandID::new_);
    if (m_isSearching) {
        hidden.insert(CommandID::paste);
        hidden.insert(CommandID::optimizeFolder);
    }
    bool canRestore = false;
    if ((isFile || isFolder) && m_sources.canRestoreFromTrash)
        canRestore = m_sources.canRestoreFromTrash(target.paths);
    const std::pair<bool, bool> trash =
        m_sources.trashFolderState ? m_sources.trashFolderState() : std::pair<bool, bool>{false, false};
    bool isFavorite = false;
    if ((isFolder || target.kind == MenuTarget::Kind::volume) && m_sources.isFavorite)
        isFavorite = m_sources.isFavorite(target.paths.first());
    const std::optional<explorer::FileEntry> single = singleSelectedEntry();
    const bool isPlainText =
        single && !single->isDirectory && explorer::TextFileContent::isCopyable(single->contentType);
    const std::optional<bool> ejectable = target.kind == MenuTarget::Kind::volume && m_sources.isEjectable
                                              ? m_sources.isEjectable(target.paths.first())
                                              : std::optional(false);
    const bool isEjectable = ejectable.value_or(false);

    ExplorerContextMenu::Request request;
    const bool clipboardHasFiles = m_sources.clipboardHasFiles ? m_sources.clipboardHasFiles() : m_mirror->hasFiles();
    request.commands = explorer::ContextMenuModel::items(target, clipboardHasFiles, isFavorite, classes, canRestore,
                                                         trash.first, isPlainText, isEjectable);
    request.hidden = std::move(hidden);
    request.submenus = std::move(submenus);
    if (trash.first && !trash.second)
        request.disabled.insert(CommandID::emptyTrash);
    // Shown but off in a trash, as the window's menus show them.
    if ((isFolder || isEmptyArea) && !target.paths.isEmpty() && refusesNewItems(target.paths.first()))
        request.disabled.unite({CommandID::paste, CommandID::new_});
    std::unique_ptr<QMenu> menu = ExplorerContextMenu::build(
        std::move(request),
        [self = QPointer(this), target](CommandID command) {
            if (self)
                self->perform(command, self->m_pendingMenuTarget.value_or(target));
        },
        this);
    if (!menu)
        return nullptr;
    menu->setObjectName(QStringLiteral("explorer.list.menu"));
    menu->setAccessibleName(L::text("explorer.list.menu"));
    // Still being found out: the answer may come while the menu is open.
    if (ejectable)
        m_undecidedEject.forget();
    else
        m_undecidedEject.watch(menu.get(), target.paths.first());
    return menu;
}

void ListViewController::ejectabilityChanged()
{
    m_undecidedEject.answered(m_sources.isEjectable, m_hiddenCommands.contains(CommandID::eject));
}

std::unique_ptr<QMenu> ListViewController::openWithSubmenu()
{
    const QList<explorer::FileEntry> selected = selectedEntries();
    if (selected.size() != 1 || (selected.first().isDirectory && !selected.first().isPackage))
        return nullptr;
    const QString path = selected.first().id;
    m_pendingMenuTarget = MenuTarget::file({path});
    return std::unique_ptr<QMenu>(
        m_commandServices.apps->openWithMenu(path, [self = QPointer(this)](std::optional<QString> id) {
            if (self)
                self->chooseOpenWith(std::move(id));
        }));
}

void ListViewController::chooseOpenWith(std::optional<QString> id)
{
    if (!m_pendingMenuTarget || m_pendingMenuTarget->kind != MenuTarget::Kind::file
        || m_pendingMenuTarget->paths.size() != 1)
        return;
    const QString path = m_pendingMenuTarget->paths.first();
    if (!id) {
        (void)runChooseApplication(QPointer(this), path);
        return;
    }
    for (const ExternalApps::Entry& application : m_commandServices.apps->applicationsToOpen(path))
        if (application.id == *id) {
            if (const ExternalApps::Opened opened = m_commandServices.apps->open({path}, application); !opened)
                showError(ExternalApps::failureMessage(opened.error(), path));
            return;
        }
}

QCoro::Task<> ListViewController::runChooseApplication(QPointer<ListViewController> self, QString path)
{
    if (!self)
        co_return;
    std::shared_ptr<ExternalApps> apps = self->m_commandServices.apps;
    std::shared_ptr<ExplorerDialogs> dialogs = self->m_commandServices.dialogs;
    const std::optional<ExternalApps::Entry> chosen = co_await apps->chooseApplication(self->window(), *dialogs, path);
    if (!self || !chosen)
        co_return;
    if (const ExternalApps::Opened opened = apps->open({path}, *chosen); !opened)
        self->showError(ExternalApps::failureMessage(opened.error(), path));
}

void ListViewController::tableContextMenuRequested(const QPoint& viewportPosition)
{
    std::unique_ptr<QMenu> menu = contextMenu(viewportPosition);
    if (!menu)
        return;
    QMenu* shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    m_commandServices.showMenu(shown, m_table->viewport()->mapToGlobal(viewportPosition));
}

}  // namespace qv::explorerapp
