#pragma once

#include <optional>

#include "ExplorerCore/ExplorerAction.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCore/Keys/TwinRule.h"

namespace qv::explorer {

/// The content pane's keys under the suite's shortcut policy (its primary modifier set and twin rule). Command is
/// Super and option is Alt on Linux.
class KeyMap final {
public:
    KeyMap() = delete;

    /// In a text field only Return without modifiers opens. Elsewhere the first matching rule wins: Home and End
    /// with Control; none for Control with an arrow, Home or End; the primary letters; the Command, Control+Space
    /// and Option rules; the plain and Shift keys, a plain letter or digit jumping to it; else none.
    static std::optional<ExplorerAction> action(KeyCode key, ModifierCombo modifiers, ModifierCombo primary,
                                                TwinRule twins, bool inTextField);
};

}  // namespace qv::explorer
