#include "ExplorerCore/RibbonLayout.h"

namespace qv::explorer {

namespace {

double groupWidth(const RibbonGroupPresentation& p, const RibbonMetrics& m)
{
    return (p.isCollapsed ? m.collapsed : m.expanded).value(p.group.id, 0);
}

}  // namespace

double RibbonLayout::width(const QList<RibbonGroupPresentation>& presentations, const RibbonMetrics& metrics)
{
    if (presentations.isEmpty())
        return 0;
    double sum = metrics.insets + metrics.gap * double(presentations.size() - 1);
    for (const RibbonGroupPresentation& p : presentations)
        sum += groupWidth(p, metrics);
    return sum;
}

double RibbonLayout::minimumWidth(const QList<RibbonGroup>& groups, const RibbonMetrics& metrics)
{
    QList<RibbonGroupPresentation> collapsed;
    for (const RibbonGroup& group : groups)
        collapsed.append({group, true});
    return width(collapsed, metrics);
}

QList<RibbonGroupPresentation> RibbonLayout::fit(const QList<RibbonGroup>& groups, double width,
                                                 const RibbonMetrics& metrics)
{
    QList<RibbonGroupPresentation> out;
    for (const RibbonGroup& group : groups)
        out.append({group, false});
    for (qsizetype i = out.size() - 1; i >= 0 && RibbonLayout::width(out, metrics) > width; --i)
        out[i].isCollapsed = true;
    return out;
}

QList<RibbonSlot> RibbonLayout::arrange(const QList<RibbonGroupPresentation>& presentations,
                                        const RibbonMetrics& metrics)
{
    QList<RibbonSlot> slots;
    double x = metrics.insets * 0.5;
    for (const RibbonGroupPresentation& p : presentations) {
        const double w = groupWidth(p, metrics);
        slots.append({p, x, w});
        x += w + metrics.gap;
    }
    return slots;
}

QList<QList<CommandNode>> RibbonLayout::blocks(const QList<CommandNode>& nodes)
{
    QList<QList<CommandNode>> out;
    QList<CommandNode> run;
    for (const CommandNode& node : nodes) {
        if (!node.isSeparator()) {
            run.append(node);
            continue;
        }
        if (!run.isEmpty())
            out.append(run);
        run.clear();
    }
    if (!run.isEmpty())
        out.append(run);
    return out;
}

QList<QList<CommandNode>> RibbonLayout::columns(const QList<CommandNode>& block, RibbonButtonSize size)
{
    const qsizetype perColumn = size == RibbonButtonSize::large ? 1 : smallButtonsPerColumn;
    QList<QList<CommandNode>> out;
    for (const CommandNode& node : block) {
        if (node.isSeparator())
            continue;
        if (out.isEmpty() || out.last().size() == perColumn)
            out.append(QList<CommandNode>());
        out.last().append(node);
    }
    return out;
}

}  // namespace qv::explorer
