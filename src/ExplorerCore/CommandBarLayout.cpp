#include "ExplorerCore/CommandBarLayout.h"

namespace qv::explorer {

namespace {

bool isPinned(const CommandNode& node)
{
    return !node.isSeparator() && (node.id == CommandID::new_ || node.id == CommandID::more);
}

double nodeWidth(const CommandNode& node, bool labels, const CommandBarMetrics& m)
{
    if (node.isSeparator())
        return m.separator;
    if (node.isCommand() && !labels)
        return m.iconOnly.value(node.id, 0);
    return m.labeled.value(node.id, 0);
}

double total(const QList<CommandNode>& nodes, bool labels, const CommandBarMetrics& m)
{
    if (nodes.isEmpty())
        return 0;
    double sum = m.insets + m.spacing * double(nodes.size() - 1);
    for (const CommandNode& node : nodes)
        sum += nodeWidth(node, labels, m);
    return sum;
}

/// Separators whose followers are all pinned (or none) go.
void dropSeparatorsBeforePinned(QList<CommandNode>& nodes)
{
    bool onlyPinnedAfter = true;
    for (qsizetype i = nodes.size() - 1; i >= 0; --i) {
        if (nodes[i].isSeparator()) {
            if (onlyPinnedAfter)
                nodes.removeAt(i);
        } else if (!isPinned(nodes[i])) {
            onlyPinnedAfter = false;
        }
    }
}

}  // namespace

CommandBarFit CommandBarLayout::fit(const QList<CommandNode>& nodes, double width, const CommandBarMetrics& metrics)
{
    QList<CommandNode> row;
    for (const CommandNode& node : nodes)
        if (!node.isSeparator() || (!row.isEmpty() && !row.last().isSeparator()))
            row.append(node);
    while (!row.isEmpty() && row.last().isSeparator())
        row.removeLast();
    if (row.isEmpty())
        return CommandBarFit{{}, {}, width >= 0};
    if (total(row, true, metrics) <= width)
        return CommandBarFit{row, {}, true};

    QList<CommandNode> overflow;
    while (total(row, false, metrics) > width) {
        qsizetype last = row.size() - 1;
        while (last >= 0 && isPinned(row[last]))
            --last;
        if (last < 0)
            break;
        const CommandNode removed = row.takeAt(last);
        if (!removed.isSeparator())
            overflow.prepend(removed);
        dropSeparatorsBeforePinned(row);
    }
    return CommandBarFit{row, overflow, false};
}

QList<CommandBarSlot> CommandBarLayout::arrange(const CommandBarFit& fit, const CommandBarMetrics& metrics)
{
    QList<CommandBarSlot> slots;
    double x = metrics.insets / 2;
    for (const CommandNode& node : fit.visible) {
        const double w = nodeWidth(node, fit.showsLabels, metrics);
        slots.append(CommandBarSlot{node, x, w});
        x += w + metrics.spacing;
    }
    return slots;
}

}  // namespace qv::explorer
