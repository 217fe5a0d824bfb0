#include "ExplorerCore/CommandNode.h"

namespace qv::explorer {

QList<CommandID> CommandNode::commandIDs(const QList<CommandNode>& nodes)
{
    QList<CommandID> out;
    for (const CommandNode& node : nodes) {
        if (node.isCommand())
            out.append(node.id);
        else if (node.isMenu())
            out.append(commandIDs(node.children));
    }
    return out;
}

bool CommandNode::hosts(const QList<CommandNode>& nodes, CommandID id)
{
    for (const CommandNode& node : nodes) {
        if (node.isSeparator())
            continue;
        if (node.id == id || (node.isMenu() && hosts(node.children, id)))
            return true;
    }
    return false;
}

}  // namespace qv::explorer
