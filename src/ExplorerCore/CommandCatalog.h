#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/CommandDescriptor.h"
#include "ExplorerCore/CommandNode.h"
#include "ExplorerCore/RibbonTab.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

namespace qv::explorer {

/// What every command of the explorer is called, shows and answers to, and the command trees of the menus.
/// Pure and thread-safe.
class CommandCatalog final {
public:
    CommandCatalog() = delete;

    static const CommandDescriptor& descriptor(CommandID id);

    /// The keys that run the command under the policy, the shortcut itself first; duplicates dropped.
    static QList<CommandShortcut::Binding> bindings(CommandID id, const ShortcutPolicy& policy);
    /// The menu title in the context; `language` none is the suite's override.
    static QString menuTitle(CommandID id, const CommandContext& context,
                             const std::optional<QString>& language = std::nullopt);
    /// On or off for a radio or toggle command; off for any other command.
    static CommandState state(CommandID id, const CommandContext& context);
    static bool isEnabled(CommandID id, const CommandContext& context);

    /// The File, Edit and View menus.
    static QList<CommandNode> mainMenu(const CommandContext& context);
    /// The heads whose submenus are filled when they open.
    static const QSet<CommandID>& dynamicHeads();
    /// The commands that change files, hidden while a window picks a folder.
    static const QSet<CommandID>& commandsHiddenWhilePickingFolder();

    static QList<CommandNode> viewModes();
    static QList<CommandNode> sortFields();
    static QList<CommandNode> groupFields();
    static QList<CommandNode> iconStyles();
    static QList<CommandNode> showMenu();
    static QList<CommandNode> newMenu();

    /// The command bar's row, the same for every context.
    static QList<CommandNode> commandBar(const CommandContext& context);
    /// The ribbon's five tabs in their order, the same for every context.
    static QList<RibbonTab> ribbon(const CommandContext& context);
    /// The drive tab shows only for an ejectable volume outside folder picking; the others always.
    static bool isTabVisible(RibbonTabID tab, const CommandContext& context);
};

}  // namespace qv::explorer
