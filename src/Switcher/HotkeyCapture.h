#pragma once

#include <QList>

#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "Switcher/SwitcherBinding.h"
#include "Switcher/TapDecision.h"

namespace qv::switcher {

/// The switcher's default shortcuts and the pure decisions a keyboard capture takes on each key event. Safe on
/// any thread.
struct HotkeyCapture {
    /// Tab with command (Super), command-shift, option (Alt) and option-shift: windows forwards and backwards,
    /// then applications forwards and backwards.
    static QList<SwitcherBinding> defaultBindings();

    /// The first binding, in list order, with exactly this key and modifier set; extra modifiers never match.
    static TapDecision decide(KeyCode key, ModifierCombo modifiers, const QList<SwitcherBinding>& bindings);

    /// Every watched modifier was held before and at least one of them is gone now.
    static bool releaseDetected(ModifierCombo previous, ModifierCombo current, ModifierCombo watching);

    /// The modifiers whose release ends the binding's session: its own without shift, or shift alone for a
    /// shift-only binding, so that letting go of shift while stepping backwards keeps the session.
    static ModifierCombo watchedModifiers(const SwitcherBinding& binding);

    /// Escape during a session, whatever modifiers are held.
    static bool consumesEscape(KeyCode key, ModifierCombo modifiers, bool sessionOpen);

    /// A key event's X modifier state as the suite's modifier set (Lock, NumLock and the rest ignored).
    static ModifierCombo modifiers(quint16 x11State);
};

}  // namespace qv::switcher
