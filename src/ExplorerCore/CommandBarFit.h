#pragma once

#include <optional>

#include <QList>

#include "ExplorerCore/CommandNode.h"

namespace qv::explorer {

/// What the command bar shows at a width: the visible nodes and those moved to the "more" menu, both in row order.
struct CommandBarFit {
    QList<CommandNode> visible;
    QList<CommandNode> overflow;
    bool showsLabels = true;

    /// The "more" menu: the overflow, a separator, then the children of the visible "more" head; either part
    /// alone when the other is empty.
    QList<CommandNode> moreMenu() const;
    /// The visible command or head that holds `id`: itself, the head whose children hold it, or "more" when the
    /// overflow holds it; none otherwise.
    std::optional<CommandID> host(CommandID id) const;
    bool operator==(const CommandBarFit&) const = default;
};

/// One placed node of the command bar.
struct CommandBarSlot {
    CommandNode node;
    double x = 0;
    double width = 0;
    bool operator==(const CommandBarSlot&) const = default;
};

}  // namespace qv::explorer
