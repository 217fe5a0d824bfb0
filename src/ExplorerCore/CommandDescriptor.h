#pragma once

#include <optional>

#include <QString>

#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/CommandKind.h"
#include "ExplorerCore/CommandShortcut.h"

namespace qv::explorer {

/// One row of the command table.
struct CommandDescriptor {
    CommandID id = CommandID::open;
    /// "explorer.menu." + the raw value.
    QString titleKey;
    /// A name of the suite's symbol table; empty for no image.
    QString symbolName;
    std::optional<CommandShortcut> shortcut;
    CommandKind kind;
    bool operator==(const CommandDescriptor&) const = default;
};

}  // namespace qv::explorer
