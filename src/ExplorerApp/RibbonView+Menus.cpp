#include "ExplorerApp/RibbonView.h"

#include <QAction>
#include <QMenu>

#include "ExplorerApp/CommandMenus.h"
#include "ExplorerApp/RibbonStripButton.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;

QMenu* RibbonView::makeFileMenu(const QList<explorer::CommandNode>& nodes)
{
    QMenu* menu = CommandMenus::make(nodes, m_actions, this, [this](QMenu* shown) { menuAboutToShow(shown); });
    menu->setObjectName(QStringLiteral("ribbon.fileMenu"));
    // Its items are the window's actions, which report their commands themselves; a choice closes a peek.
    connect(menu, &QMenu::triggered, this, &RibbonView::closePeek);
    for (QAction* item : menu->actions()) {
        const QVariant data = item->data();
        if (data.metaType() != QMetaType::fromType<CommandID>() || data.value<CommandID>() != CommandID::recents)
            continue;
        // The recents item becomes the head of the folders, listed when the menu opens.
        auto* recents = new QMenu(item->text(), menu);
        recents->setObjectName(QStringLiteral("menu.recents"));
        recents->menuAction()->setData(QVariant::fromValue(CommandID::recents));
        menu->insertMenu(item, recents);
        menu->removeAction(item);
        m_recentsMenu = recents;
        break;
    }
    return menu;
}

void RibbonView::openFileMenu()
{
    if (!m_fileMenu)
        return;
    RibbonStripButton* button = m_fileButton;
    // Just below the button's bottom-left corner, no item positioned.
    connect(
        m_fileMenu, &QMenu::aboutToHide, button, [button] { button->setDown(false); }, Qt::SingleShotConnection);
    m_fileMenu->popup(button->mapToGlobal(QPoint(0, button->height() + 2)));
}

void RibbonView::menuAboutToShow(QMenu* menu)
{
    if (m_context)
        CommandMenus::refresh(menu, *m_context);
    if (menu == m_fileMenu && m_recentsMenu)
        fillRecents();
}

void RibbonView::fillRecents()
{
    const QList<RecentFolder> folders = m_sources.recentFolders ? m_sources.recentFolders() : QList<RecentFolder>{};
    m_recentsMenu->clear();
    for (const RecentFolder& folder : folders) {
        QAction* item = m_recentsMenu->addAction(folder.title);
        item->setObjectName(QStringLiteral("ribbon.recentFolder"));
        item->setData(folder.folder);
        connect(item, &QAction::triggered, this, [this, path = folder.folder] {
            closePeek();
            Q_EMIT openFolder(path);
        });
    }
    m_recentsMenu->menuAction()->setEnabled(!folders.isEmpty());
}

}  // namespace qv::explorerapp
