#pragma once

#include <QHash>

#include "ExplorerCore/CommandID.h"

namespace qv::explorer {

/// The widths the command bar is fitted with, in logical pixels; a missing width counts as 0.
struct CommandBarMetrics {
    QHash<CommandID, double> labeled;
    QHash<CommandID, double> iconOnly;
    double separator = 0;
    /// Between neighbouring slots.
    double spacing = 0;
    /// The total horizontal inset, half on each side.
    double insets = 0;
    bool operator==(const CommandBarMetrics&) const = default;
};

}  // namespace qv::explorer
