#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QHashFunctions>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv::explorer {

/// The modifier of a click as the selection model sees it.
enum class ClickModifier { none, shift, command };

/// The click modifier of a press: `shift` when Shift is held, whatever else is; else `command` for Command; else,
/// with Control, `command` when the primary set holds Control and none otherwise; `none` without the three.
std::optional<ClickModifier> forClick(ModifierCombo modifiers, ModifierCombo primary);

inline size_t qHash(ClickModifier modifier, size_t seed = 0)
{
    return ::qHash(int(modifier), seed);
}

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ClickModifier> {
    using T = qv::explorer::ClickModifier;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::none, "none"},
        {T::shift, "shift"},
        {T::command, "command"},
    }};
};
