#pragma once

// Claims on key combinations as the hotkey suites write them.

#include <optional>
#include <utility>

#include <QString>

#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/HotkeyClaim.h"

namespace qv::test {

inline const HotkeyBinding kCmdShiftV{KeyCode::v, {ModifierCombo::command, ModifierCombo::shift}};

inline HotkeyClaim claim(const char* owner, const char* action, HotkeyBinding b,
                         std::optional<QString> title = std::nullopt)
{
    return HotkeyClaim(QString::fromUtf8(owner), QString::fromUtf8(action), b, std::move(title));
}

}  // namespace qv::test
