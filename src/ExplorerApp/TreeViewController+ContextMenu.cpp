#include <QApplication>
#include <QAction>
#include <QMenu>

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

namespace {

// The explorer's context-menu layout: the groups, separated by lines, in which every menu lists its commands.
const QList<QList<CommandID>>& treeMenuGroups()
{
    static const QList<QList<CommandID>> groups{
        {CommandID::restoreFromTrash},
        {CommandID::view, CommandID::sort, CommandID::groupBy, CommandID::refresh},
        {CommandID::open, CommandID::openWith, CommandID::play, CommandID::rotateLeft, CommandID::rotateRight,
         CommandID::setAsWallpaper, CommandID::openNewTab, CommandID::openNewWindow, CommandID::openInTerminal},
        {CommandID::eject},
        {CommandID::cut, CommandID::copy, CommandID::paste},
        {CommandID::createShortcut, CommandID::delete_, CommandID::rename},
        {CommandID::new_},
        {CommandID::compress, CommandID::copyPath, CommandID::copyContents, CommandID::share,
         CommandID::addFavorite, CommandID::removeFavorite},
        {CommandID::quickActions, CommandID::services, CommandID::quickLook},
        {CommandID::emptyTrash},
        {CommandID::optimizeFolder},
        {CommandID::properties},
    };
    return groups;
}

// The group shown as one submenu of the system's own options.
const QList<CommandID> kTreeSystemOptions{CommandID::quickActions, CommandID::services, CommandID::quickLook};

// Commands that only head a submenu: without one they are left out.
const QList<CommandID> kTreeMenuHeads{CommandID::optimizeFolder, CommandID::view,         CommandID::sort,
                              CommandID::groupBy,        CommandID::quickActions, CommandID::services};

}  // namespace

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
    const bool ejectable = target.kind == explorer::MenuTarget::Kind::volume && m_sources.isEjectable
                           && m_sources.isEjectable(url);

    // A favorite keeps the name its folder has; it is renamed where the folder itself is shown.
    QSet<CommandID> hidden = m_hiddenCommands;
    hidden.insert(CommandID::services);
    if (node->section() == TreeSection::favorites)
        hidden.insert(CommandID::rename);
    QSet<CommandID> disabled;
    if (isTrash) {
        const bool full = m_sources.trashHasContent ? m_sources.trashHasContent(url)
                                                    : explorer::TrashAccess::hasContent(url);
        if (!full)
            disabled.insert(CommandID::emptyTrash);
    }

    QSet<CommandID> commands;
    for (CommandID command :
         explorer::ContextMenuModel::items(target, clipboard, isFavorite, {}, false, false, false, ejectable))
        if (!hidden.contains(command) && (!kTreeMenuHeads.contains(command) || submenus.contains(command)))
            commands.insert(command);
    if (commands.isEmpty()) {
        restoreHighlight();
        return nullptr;
    }

    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("explorerTreeMenu"));
    menu->setAccessibleName(L::text("explorer.tree.accessibleName"));
    auto addItems = [&](QMenu* into, const QList<CommandID>& group) {
        for (CommandID command : group) {
            if (!commands.contains(command))
                continue;
            auto* action = into->addAction(L::string(explorer::CommandCatalog::descriptor(command).titleKey));
            const std::string_view raw = rawValue(command);
            action->setObjectName(QStringLiteral("explorerTreeMenu.")
                                  + QString::fromUtf8(raw.data(), qsizetype(raw.size())));
            action->setData(QVariant::fromValue(int(command)));
            if (command == CommandID::delete_) {
                action->setShortcut(QKeySequence(Qt::Key_Delete));
                action->setShortcutContext(Qt::WidgetShortcut);
            }
            if (QMenu* submenu = submenus.value(command)) {
                action->setMenu(submenu);
                continue;
            }
            if (disabled.contains(command)) {
                action->setEnabled(false);
                continue;
            }
            connect(action, &QAction::triggered, this, [this, command] { menuCommand(command); });
        }
    };
    for (const QList<CommandID>& group : treeMenuGroups()) {
        bool any = false;
        for (CommandID command : group)
            any = any || commands.contains(command);
        if (!any)
            continue;
        if (!menu->isEmpty())
            menu->addSeparator();
        if (group == kTreeSystemOptions) {
            QMenu* options = menu->addMenu(L::text("explorer.menu.macOSOptions"));
            options->setObjectName(QStringLiteral("explorerTreeMenu.macOSOptions"));
            options->menuAction()->setObjectName(QStringLiteral("explorerTreeMenu.macOSOptions"));
            addItems(options, group);
        } else {
            addItems(menu, group);
        }
    }
    return menu;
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
