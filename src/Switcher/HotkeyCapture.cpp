#include "Switcher/HotkeyCapture.h"

namespace qv::switcher {

QList<SwitcherBinding> HotkeyCapture::defaultBindings()
{
    using M = ModifierCombo;
    return {
        {{KeyCode::tab, M::command}, false, SwitcherMode::windows},
        {{KeyCode::tab, M{M::command, M::shift}}, true, SwitcherMode::windows},
        {{KeyCode::tab, M::option}, false, SwitcherMode::applications},
        {{KeyCode::tab, M{M::option, M::shift}}, true, SwitcherMode::applications},
    };
}

TapDecision HotkeyCapture::decide(KeyCode key, ModifierCombo modifiers, const QList<SwitcherBinding>& bindings)
{
    for (const SwitcherBinding& b : bindings)
        if (b.key() == key && b.modifiers() == modifiers)
            return tapdecision::Consume{b};
    return tapdecision::PassThrough{};
}

bool HotkeyCapture::releaseDetected(ModifierCombo previous, ModifierCombo current, ModifierCombo watching)
{
    return previous.contains(watching) && !current.contains(watching);
}

ModifierCombo HotkeyCapture::watchedModifiers(const SwitcherBinding& binding)
{
    const ModifierCombo withoutShift = binding.modifiers() - ModifierCombo::shift;
    return withoutShift.isEmpty() ? binding.modifiers() : withoutShift;
}

bool HotkeyCapture::consumesEscape(KeyCode key, ModifierCombo, bool sessionOpen)
{
    return key == KeyCode::escape && sessionOpen;
}

ModifierCombo HotkeyCapture::modifiers(quint16 x11State)
{
    return ModifierCombo::fromX11Modifiers(x11State);
}

}  // namespace qv::switcher
