#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv {

/// The user's view of the stored primary modifier; never stored itself.
enum class ShortcutStyle { windows, mac };

template <>
struct EnumTraits<ShortcutStyle> {
    static constexpr std::array<EnumEntry<ShortcutStyle, std::string_view>, 2> entries{{
        {ShortcutStyle::windows, "windows"},
        {ShortcutStyle::mac, "mac"},
    }};
};

inline constexpr ShortcutStyle kDefaultShortcutStyle = ShortcutStyle::windows;

/// control for windows, command for mac.
ModifierCombo primaryModifier(ShortcutStyle style);
/// mac only for command alone; windows for every other set.
ShortcutStyle shortcutStyle(ModifierCombo primaryModifier);
/// "prefs.general.shortcutStyle." + raw value.
QString titleKey(ShortcutStyle style);

}  // namespace qv
