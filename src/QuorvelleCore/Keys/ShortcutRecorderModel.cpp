#include "QuorvelleCore/Keys/ShortcutRecorderModel.h"

namespace qv {

const QSet<HotkeyBinding>& ShortcutRecorderModel::reserved()
{
    static const QSet<HotkeyBinding> set = [] {
        const auto cmd = ModifierCombo::command;
        const auto ctrl = ModifierCombo::control;
        const auto shiftCmd = ModifierCombo{ModifierCombo::shift, ModifierCombo::command};
        return QSet<HotkeyBinding>{
            {KeyCode::space, cmd},     {KeyCode::space, ctrl},    {KeyCode::tab, cmd},    {KeyCode::tab, shiftCmd},
            {KeyCode::q, cmd},         {KeyCode::w, cmd},         {KeyCode::h, cmd},      {KeyCode::up, ctrl},
            {KeyCode::down, ctrl},     {KeyCode::left, ctrl},     {KeyCode::right, ctrl}, {KeyCode::three, shiftCmd},
            {KeyCode::four, shiftCmd}, {KeyCode::five, shiftCmd},
        };
    }();
    return set;
}

ShortcutProposal ShortcutRecorderModel::propose(KeyCode key, ModifierCombo modifiers)
{
    const HotkeyBinding binding{key, modifiers};
    if (modifiers.isEmpty())
        return proposal::RejectedNoModifier{};
    if (reserved().contains(binding))
        return proposal::RejectedReservedBySystem{};
    if (current && *current == binding)
        return proposal::Accepted{binding};
    if (auto existing = registry.conflicts(binding, ownerID, actionID))
        return proposal::Conflict{*existing};
    current = binding;
    return proposal::Accepted{binding};
}

}  // namespace qv
