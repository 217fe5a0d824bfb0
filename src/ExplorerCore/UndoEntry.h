#pragma once

#include <QString>

#include "ExplorerCore/UndoableAction.h"

namespace qv::explorer {

/// One step of a window's history. `isSlow` and `label` (a strings-table key, "explorer.undo.move") pass
/// unchanged to every entry made by reversing it.
struct UndoEntry {
    UndoableAction action;
    bool isSlow = false;
    QString label;

    bool operator==(const UndoEntry&) const = default;
};

}  // namespace qv::explorer
