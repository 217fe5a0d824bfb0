#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv {

/// Whether one shortcut policy serves every application or each has its own.
enum class ShortcutScope { shared, perApp };

template <>
struct EnumTraits<ShortcutScope> {
    static constexpr std::array<EnumEntry<ShortcutScope, std::string_view>, 2> entries{{
        {ShortcutScope::shared, "shared"},
        {ShortcutScope::perApp, "perApp"},
    }};
};

/// "prefs.general.shortcutScope." + raw value.
QString titleKey(ShortcutScope scope);

}  // namespace qv
