#include "ExplorerCore/ArrowModifier.h"

namespace qv::explorer {

std::optional<ArrowModifier> forArrow(KeyCode key, ModifierCombo modifiers, ModifierCombo primary)
{
    if (key != KeyCode::up && key != KeyCode::down && key != KeyCode::left && key != KeyCode::right)
        return std::nullopt;
    if (modifiers.isEmpty())
        return ArrowModifier::none;
    if (modifiers == ModifierCombo::shift)
        return ArrowModifier::shift;
    if (key == KeyCode::up && modifiers == ModifierCombo::command)
        return std::nullopt;
    if (!primary.isEmpty() && modifiers == primary)
        return ArrowModifier::primary;
    return std::nullopt;
}

}  // namespace qv::explorer
