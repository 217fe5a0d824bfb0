#include "ExplorerCore/ClickModifier.h"

namespace qv::explorer {

std::optional<ClickModifier> forClick(ModifierCombo modifiers, ModifierCombo primary)
{
    if (modifiers.contains(ModifierCombo::shift))
        return ClickModifier::shift;
    if (modifiers.contains(ModifierCombo::command))
        return ClickModifier::command;
    if (modifiers.contains(ModifierCombo::control))
        return primary.contains(ModifierCombo::control) ? std::optional(ClickModifier::command) : std::nullopt;
    return ClickModifier::none;
}

}  // namespace qv::explorer
