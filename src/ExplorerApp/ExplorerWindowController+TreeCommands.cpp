#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QMenu>
#include <QtConcurrent/QtConcurrentRun>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExplorerOutlineView.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/QuickLookPresenter.h"
#include "ExplorerApp/SharePicker.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/ContextMenuModel.h"
#include "ExplorerCore/OperationError.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/Shortcut.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::ClipboardMode;
using explorer::CommandID;
using explorer::MenuTarget;

namespace {

/// What the tree's menu still does in a folder picker: nothing that changes a file or opens another window.
const QSet<CommandID>& treeCommandsWhilePicking()
{
    static const QSet<CommandID> commands{
        CommandID::open,     CommandID::openInTerminal, CommandID::quickLook,   CommandID::copy,
        CommandID::copyPath, CommandID::share,          CommandID::addFavorite, CommandID::removeFavorite,
        CommandID::refresh,  CommandID::properties,
    };
    return commands;
}

QString treeParentFolder(const QString& path)
{
    const QString parent = QFileInfo(path).path();
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

}  // namespace

void ExplorerWindowController::performTreeMenu(CommandID command, const QString& url)
{
    if (m_mode == ExplorerWindowMode::pickFolder && !treeCommandsWhilePicking().contains(command))
        return;
    switch (command) {
    case CommandID::open:
        goTo(url);
        return;
    case CommandID::openNewTab:
    case CommandID::openNewWindow:
        if (m_factory)
            m_factory->openWindow(url, command == CommandID::openNewTab ? m_window.data() : nullptr, true,
                                  std::nullopt);
        return;
    case CommandID::openInTerminal:
        m_list->perform(CommandID::openInTerminal, MenuTarget::folder(url));
        return;
    case CommandID::eject:
        eject(url);
        return;
    case CommandID::quickLook:
        (void)QuickLookPresenter::shared().present({url}, m_list->window());
        return;
    case CommandID::cut:
    case CommandID::copy:
        // The marks, the clipboard's copy of them, the dimming and the command state, as for the listing's items.
        m_list->setClipboard(QStringList{url}, command == CommandID::cut ? ClipboardMode::cut : ClipboardMode::copy);
        return;
    case CommandID::paste:
        m_list->paste(url);
        return;
    case CommandID::copyPath:
        m_list->copyPaths({url});
        return;
    case CommandID::createShortcut:
        runTreeShortcut(url);
        return;
    case CommandID::delete_:
        // In a trash an item can only go for good (after the runner's confirmation); elsewhere to the trash.
        if (m_runner)
            m_runner->deleteItems({url}, isInTrash(url));
        return;
    case CommandID::compress:
        if (m_runner)
            m_runner->compress({url}, treeParentFolder(url));
        return;
    case CommandID::emptyTrash:
        emptyTrash(url);
        return;
    case CommandID::share:
        shareFromTree(url);
        return;
    case CommandID::addFavorite:
        m_treeModel->addFavorite(url);
        return;
    case CommandID::removeFavorite:
        m_treeModel->removeFavorite(url);
        return;
    case CommandID::refresh:
        // Only the agent's phones service reads a phone's catalogue again.
        if (explorer::PhoneLocation::isInsidePhone(url)) {
            std::shared_ptr<NotificationCenter> center = m_services.notifications;
            if (!center)
                center = BusNotificationCenter::session();
            (void)PhoneCatalogRefresh::post(*center);
        }
        m_treeModel->invalidateRoots();
        m_tree->reloadRoots(true);
        return;
    case CommandID::properties:
        showProperties(url);
        return;
    default:
        return;
    }
}

void ExplorerWindowController::runTreeShortcut(const QString& url)
{
    const QString suffix = L::text("explorer.shortcut.suffix");
    // Written off the window's thread; outside the runner, so it is not undoable.
    const QFuture<std::optional<explorer::OperationError>> work = QtConcurrent::run(&ioThreadPool(), [url, suffix] {
        const auto made = explorer::Shortcut::create(url, suffix);
        return made ? std::optional<explorer::OperationError>() : std::optional(explorer::mapped(made.error()));
    });
    whenFinished(work, this, [this](std::optional<std::optional<explorer::OperationError>> answer) {
        const std::optional<explorer::OperationError> failure = answer.value_or(explorer::OperationError::unknown);
        if (!failure) {
            Q_EMIT treeShortcutFinished(true);
            return;
        }
        (void)showTreeShortcutError(L::string(messageKey(*failure)));
    });
}

QCoro::Task<> ExplorerWindowController::showTreeShortcutError(QString message)
{
    QPointer self(this);
    const std::shared_ptr<ExplorerDialogs> dialogs = m_services.dialogs;
    co_await dialogs->showError(m_window.data(), message);
    if (self)
        Q_EMIT self->treeShortcutFinished(false);
}

void ExplorerWindowController::shareFromTree(const QString& url)
{
    // Beside the row the menu was opened on, else beside the visible rows.
    ExplorerOutlineView* view = m_tree->view();
    QRect anchor;
    if (const explorer::TreeNode::Ptr node = m_tree->menuNode()) {
        const QModelIndex index = m_tree->outline()->indexOf(node.get());
        if (index.isValid())
            anchor = view->visualRect(index);
    }
    if (!anchor.isValid() || !view->viewport()->rect().intersects(anchor))
        anchor = view->viewport()->rect();
    std::unique_ptr<QMenu> picker = SharePicker::menu(
        {url}, [](const QStringList& files) { (void)SharePicker::mailFiles(files); }, {}, m_tree);
    QMenu* shown = picker.release();
    shown->setObjectName(QStringLiteral("explorer.tree.share"));
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(view->viewport()->mapToGlobal(QPoint(anchor.right(), anchor.top())));
}

}  // namespace qv::explorerapp
