#pragma once

#include <QList>

#include "ExplorerCore/CommandBarFit.h"
#include "ExplorerCore/CommandBarMetrics.h"

namespace qv::explorer {

/// How the command bar fits a width: labels first go, then nodes move from the end of the row into the "more"
/// menu, never `new` and `more` themselves.
class CommandBarLayout final {
public:
    CommandBarLayout() = delete;

    static CommandBarFit fit(const QList<CommandNode>& nodes, double width, const CommandBarMetrics& metrics);
    static QList<CommandBarSlot> arrange(const CommandBarFit& fit, const CommandBarMetrics& metrics);
};

}  // namespace qv::explorer
