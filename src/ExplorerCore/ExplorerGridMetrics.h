#pragma once

#include <QSizeF>

#include "ExplorerCore/ViewMode.h"

namespace qv::explorer {

/// The icon grid's item size, gaps and line counts for one view mode, in logical pixels.
struct ExplorerGridMetrics {
    QSizeF itemSize;
    double spacing = 0;
    double lineSpacing = 0;
    qsizetype columns = 1;
    qsizetype rows = 1;

    /// The metrics of `mode` in the space left for items. A negative or non-finite available size counts as 0;
    /// the longest name's width is taken whole, between 80 and 320 (80 when not finite). Grid modes fit as many
    /// columns as the width holds with 8 between them, at least 1; `list` stacks rows down the height.
    static ExplorerGridMetrics compute(ViewMode mode, double availableWidth, double availableHeight, double longestName,
                                       bool checkboxSlot);
    /// How many rows of `itemHeight` with `gap` between them fit in `availableHeight`, at least 1 (and 1 when
    /// the item height is not positive).
    static qsizetype listRows(double itemHeight, double gap, double availableHeight);

    bool operator==(const ExplorerGridMetrics&) const = default;
};

}  // namespace qv::explorer
