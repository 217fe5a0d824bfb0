#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QList>
#include <QString>

#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/CommandNode.h"

class QFont;
class QMenu;
class QWidget;

namespace qv::explorerapp {

class CommandActions;

/// Command menus made from the catalogue's command trees. Every item of a command is that command's action of
/// the window's table (title, keys, `CommandID` data); a submenu head and a dynamic head carry their
/// `CommandID` as their menu action's data. Main thread only.
namespace CommandMenus {

/// Called with each menu of `make` (the top one and every submenu) just before it opens.
using AboutToShow = std::function<void(QMenu* menu)>;

/// A new menu of `nodes`, owned by `parent`. A dynamic head (open with, move to...) gets an empty submenu,
/// filled when it opens; a `menu` node a submenu made the same way.
QMenu* make(const QList<explorer::CommandNode>& nodes, const CommandActions& actions, QWidget* parent,
            const AboutToShow& aboutToShow = {});

/// Writes the enabled flag and the check mark of the menu's own items (submenu heads included) from the
/// context; submenus are not entered: each refreshes itself when it opens. Items without a `CommandID` stay.
void refresh(QMenu* menu, const explorer::CommandContext& context);

/// The dynamic head whose submenu `menu` is; none for a menu of a plain head or without a parent menu.
std::optional<explorer::CommandID> dynamicHead(const QMenu* menu);

/// Replaces the items of `target` by those of `source` (which is left empty); with no source or an empty one,
/// by one disabled "explorer.menu.emptySubmenu" item.
void fill(QMenu* target, QMenu* source);

/// How a menu button shows its title: the title and a space, then a small down chevron of 0.7 times the font's
/// size; label colours when enabled, the disabled text colour otherwise.
struct HeadTitle {
    QString text;
    QColor titleColour;
    QColor chevronColour;
    qreal chevronPointSize = 0;
    bool operator==(const HeadTitle&) const = default;
};
HeadTitle headTitle(const QString& title, const QFont& font, bool enabled);

}  // namespace CommandMenus

}  // namespace qv::explorerapp
