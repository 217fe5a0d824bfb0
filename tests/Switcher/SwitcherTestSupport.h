#pragma once

// Values that several switcher suites build alike.

#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "Switcher/SwitcherBinding.h"
#include "Switcher/SwitcherMode.h"

namespace qv::test {

inline const ModifierCombo kCommandShift{ModifierCombo::command, ModifierCombo::shift};

inline switcher::SwitcherBinding binding(KeyCode key, ModifierCombo modifiers, bool reverse = false,
                                         switcher::SwitcherMode mode = switcher::SwitcherMode::windows)
{
    return {{key, modifiers}, reverse, mode};
}

}  // namespace qv::test
