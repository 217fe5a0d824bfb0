#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QList>
#include <QSet>

#include "ExplorerCore/CommandID.h"

class QAction;
class QMenu;
class QWidget;

namespace qv::explorerapp {

/// The layout of every context menu of an explorer window (the listing's and the folder tree's): the caller
/// says which commands apply, hides what does not fit its state and supplies the submenus it can build; the
/// layout fixes the order, the separators between groups, the heads that only appear with a submenu, the
/// system-options submenu and the New submenu. Main thread only.
namespace ExplorerContextMenu {

/// Commands that only appear as the head of a submenu the caller supplies.
const QSet<explorer::CommandID>& heads();
/// The group shown inside the "explorer.menu.macOSOptions" submenu.
const QList<explorer::CommandID>& systemOptions();
/// The twelve groups in menu order; no other command is ever shown.
const QList<QList<explorer::CommandID>>& groups();

struct Request {
    /// The commands that apply, in any order.
    QList<explorer::CommandID> commands;
    QSet<explorer::CommandID> hidden;
    /// Supplied submenus; the built menu takes them over.
    QHash<explorer::CommandID, QMenu*> submenus;
    /// Shown, but disabled.
    QSet<explorer::CommandID> disabled;
};

/// The context menu, or none when nothing is left to show (supplied submenus that were not used are deleted
/// then). A chosen item calls `choose` with its command. Only `delete` shows a key (Delete), as text: the
/// window's action already answers it.
std::unique_ptr<QMenu> build(Request request, std::function<void(explorer::CommandID)> choose,
                             QWidget* parent = nullptr);

/// Adds to an open menu a command found to apply after it was built, in its group's place with the group's
/// separators; chosen, it calls the menu's `choose` like the others. None when the command is shown already or
/// belongs to no group.
QAction* addLater(QMenu& menu, explorer::CommandID id);
/// Tells a screen reader reading the open menu of an item added to it since it showed.
void announceAdded(QMenu& menu, QAction* item);

}  // namespace ExplorerContextMenu

}  // namespace qv::explorerapp
