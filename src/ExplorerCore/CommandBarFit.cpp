#include "ExplorerCore/CommandBarFit.h"

namespace qv::explorer {

QList<CommandNode> CommandBarFit::moreMenu() const
{
    QList<CommandNode> moreChildren;
    for (const CommandNode& node : visible)
        if (node.isMenu() && node.id == CommandID::more) {
            moreChildren = node.children;
            break;
        }
    if (overflow.isEmpty())
        return moreChildren;
    if (moreChildren.isEmpty())
        return overflow;
    return overflow + QList<CommandNode>{CommandNode::separator()} + moreChildren;
}

std::optional<CommandID> CommandBarFit::host(CommandID id) const
{
    for (const CommandNode& node : visible)
        if (!node.isSeparator() && node.id == id)
            return id;
    for (const CommandNode& node : visible)
        if (node.isMenu() && CommandNode::hosts(node.children, id))
            return node.id;
    if (CommandNode::hosts(overflow, id))
        return CommandID::more;
    return std::nullopt;
}

}  // namespace qv::explorer
