#pragma once

#include <QList>

#include "ExplorerCore/CommandID.h"

namespace qv::explorer {

/// A node of a menu, bar or ribbon: a command, a submenu head with its children, or a separator.
struct CommandNode {
    enum class Kind { command, menu, separator };

    Kind kind = Kind::separator;
    /// The command or the head; unused for a separator.
    CommandID id = CommandID::open;
    QList<CommandNode> children;

    static CommandNode command(CommandID id) { return {Kind::command, id, {}}; }
    static CommandNode menu(CommandID head, QList<CommandNode> children)
    {
        return {Kind::menu, head, std::move(children)};
    }
    static CommandNode separator() { return {}; }

    /// The commands of `nodes`, depth first: a menu gives its children's commands in its place, not its head.
    static QList<CommandID> commandIDs(const QList<CommandNode>& nodes);
    /// Whether `id` is a command of `nodes`, a menu head, or anywhere in a menu's children.
    static bool hosts(const QList<CommandNode>& nodes, CommandID id);

    bool isCommand() const { return kind == Kind::command; }
    bool isMenu() const { return kind == Kind::menu; }
    bool isSeparator() const { return kind == Kind::separator; }

    /// Case and payloads; a separator's unused id does not count.
    friend bool operator==(const CommandNode& a, const CommandNode& b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind == Kind::separator || (a.id == b.id && a.children == b.children);
    }
};

}  // namespace qv::explorer
