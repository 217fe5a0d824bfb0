#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv::explorer {

/// How an arrow key moves the grid's cursor: alone, extending the selection, or with the primary modifier.
enum class ArrowModifier { none, shift, primary };

/// None unless the key is an arrow; `none` without modifiers, `shift` for exactly Shift, `primary` for exactly the
/// (non-empty) primary set, except that Up with exactly Command (going up a folder) is none.
std::optional<ArrowModifier> forArrow(KeyCode key, ModifierCombo modifiers, ModifierCombo primary);

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ArrowModifier> {
    using T = qv::explorer::ArrowModifier;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::none, "none"},
        {T::shift, "shift"},
        {T::primary, "primary"},
    }};
};
