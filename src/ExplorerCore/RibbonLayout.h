#pragma once

#include <QHash>
#include <QList>

#include "ExplorerCore/RibbonTab.h"

namespace qv::explorer {

/// The widths the ribbon's groups are fitted with, in logical pixels; a missing width counts as 0.
struct RibbonMetrics {
    QHash<RibbonGroupID, double> expanded;
    QHash<RibbonGroupID, double> collapsed;
    double gap = 0;
    double insets = 0;
    bool operator==(const RibbonMetrics&) const = default;
};

/// A group as the ribbon shows it: expanded or collapsed into one button.
struct RibbonGroupPresentation {
    RibbonGroup group;
    bool isCollapsed = false;
    bool operator==(const RibbonGroupPresentation&) const = default;
};

struct RibbonSlot {
    RibbonGroupPresentation presentation;
    double x = 0;
    double width = 0;
    bool operator==(const RibbonSlot&) const = default;
};

/// How the explorer's ribbon fits its groups into a width and lays out their buttons.
class RibbonLayout final {
public:
    RibbonLayout() = delete;

    static constexpr int smallButtonsPerColumn = 3;
    static constexpr double tabStripHeight = 26;
    static constexpr double bodyHeight = 94;
    static constexpr double expandedHeight = 120;

    /// Every group expanded, then one more collapsed from the last towards the first while the total exceeds the
    /// width.
    static QList<RibbonGroupPresentation> fit(const QList<RibbonGroup>& groups, double width,
                                              const RibbonMetrics& metrics);
    static QList<RibbonSlot> arrange(const QList<RibbonGroupPresentation>& presentations, const RibbonMetrics& metrics);
    /// insets + the groups' widths + gap × (groups − 1); 0 for none.
    static double width(const QList<RibbonGroupPresentation>& presentations, const RibbonMetrics& metrics);
    /// The width with every group collapsed; 0 for none.
    static double minimumWidth(const QList<RibbonGroup>& groups, const RibbonMetrics& metrics);
    /// The nodes split at separators, empty runs dropped.
    static QList<QList<CommandNode>> blocks(const QList<CommandNode>& nodes);
    /// One node per column for large buttons, up to three for small ones; separators are left out.
    static QList<QList<CommandNode>> columns(const QList<CommandNode>& block, RibbonButtonSize size);
};

}  // namespace qv::explorer
