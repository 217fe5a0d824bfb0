#include <QApplication>
#include <QAction>
#include <QMenu>

#include "ExplorerApp/ExplorerContextMenu.h"
#include "ExplorerApp/ExplorerOutlineView.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/ContextMenuModel.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::CommandID;

QMenu* TreeViewController::contextMenu(const explorer::TreeNode::Ptr& node)
{
    using explorer::TreeSection;
    if (!node || node->isSectionHeader() || node->section() == TreeSection::recentFiles
        || node->section() == TreeSection::recentFolders || !node->url())
        return nullptr;
    const QString url = *node->url();
    m_menuURL = url;
    m_menuNode = node;
    highlight(node);

    const QModelIndex parentIndex = m_outline->indexOf(node.get()).parent();
    const explorer::TreeNode::Ptr parent = m_outline->node(parentIndex);
    const bool atTop = !parent || !parent->url();
    const bool isVolume = (atTop && (node->section() == TreeSection::volumes || node->section() == TreeSection::devices))
                          || explorer::PhoneLocation::isStorageRoot(url);
    const std::optional<QString>& trash = m_model->trashURL();
    const bool isTrash = trash && explorer::FilePath::normalize(*trash) == explorer::FilePath::normalize(url);
    const explorer::MenuTarget target = isTrash    ? explorer::MenuTarget::trash(url)
                                        : isVolume ? explorer::MenuTarget::volume(url)
                                                   : explorer::MenuTarget::folder(url);

    QHash<CommandID, QMenu*> submenus;
    if (target.kind != explorer::MenuTarget::Kind::volume && m_sources.optimizeSubmenu)
        if (QMenu* submenu = m_sources.optimizeSubmenu(url))
            submenus.insert(CommandID::optimizeFolder, submenu);
    if (target.kind == explorer::MenuTarget::Kind::folder && m_sources.quickActionsSubmenu)
        if (QMenu* submenu = m_sources.quickActionsSubmenu(url))
            submenus.insert(CommandID::quickActions, submenu);

    const bool clipboard = m_sources.clipboardHasContent && m_sources.clipboardHasContent();
    const bool isFavorite = m_model->indexOfFavorite(url).has_value();
    const std::optional<bool> ejectableAnswer = target.kind == explorer::MenuTarget::Kind::volume && m_sources.isEjectable
                                                    ? m_sources.isEjectable(url)
                                                    : std::optional(false);
    const bool ejectable = ejectableAnswer.value_or(false);

    // A favorite keeps the name its folder has; it is renamed where the folder itself is shown.
    QSet<CommandID> hidden = m_hiddenCommands;
    hidden.insert(CommandID::services);
    if (node->section() == TreeSection::favorites)
        hidden.insert(CommandID::rename);
    QSet<CommandID> disabled;
    // A folder in the trash takes nothing in.
    if (target.kind == explorer::MenuTarget::Kind::folder && explorer::TrashAccess::root(url, trash))
        disabled.insert(CommandID::paste);
    if (isTrash) {
        const bool full = m_sources.trashHasContent ? m_sources.trashHasContent(url)
                                                    : explorer::TrashAccess::hasContent(url);
        if (!full)
            disabled.insert(CommandID::emptyTrash);
    }

    ExplorerContextMenu::Request request;
    for (CommandID command :
         explorer::ContextMenuModel::items(target, clipboard, isFavorite, {}, false, false, false, ejectable))
        request.commands.append(command);
    request.hidden = std::move(hidden);
    request.submenus = std::move(submenus);
    request.disabled = std::move(disabled);
    std::unique_ptr<QMenu> menu = ExplorerContextMenu::build(
        std::move(request), [this](CommandID command) { menuCommand(command); });
    if (!menu) {
        restoreHighlight();
        return nullptr;
    }
    menu->setObjectName(QStringLiteral("explorerTreeMenu"));
    menu->setAccessibleName(L::text("explorer.tree.accessibleName"));
    // Still being found out: the answer may come while the menu is open.
    if (ejectableAnswer)
        m_undecidedEject.forget();
    else
        m_undecidedEject.watch(menu.get(), url);
    return menu.release();
}

void TreeViewController::ejectabilityChanged()
{
    m_undecidedEject.answered(m_sources.isEjectable, m_hiddenCommands.contains(CommandID::eject));
}

void TreeViewController::menuClosed()
{
    if (!m_renamingNode)
        restoreHighlight();
}

void TreeViewController::menuCommand(CommandID command)
{
    if (!m_menuURL)
        return;
    if (command == CommandID::rename) {
        if (const explorer::TreeNode::Ptr node = m_menuNode.lock(); node && m_outline->indexOf(node.get()).isValid())
            beginRename(node);
        return;
    }
    Q_EMIT menuAction(command, *m_menuURL);
}

void TreeViewController::beep() const
{
    if (m_sources.beep)
        m_sources.beep();
    else
        QApplication::beep();
}

}  // namespace qv::explorerapp
