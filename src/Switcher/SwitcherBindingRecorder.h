#pragma once

#include <variant>

#include <QList>
#include <QSet>

#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "Switcher/SwitcherBinding.h"

namespace qv::switcher {

/// The verdict on a combination recorded for one switcher shortcut.
namespace bindingproposal {
/// The whole new list to store.
struct Accepted {
    QList<SwitcherBinding> bindings;
    bool operator==(const Accepted&) const = default;
};
/// The binding that already uses the combination.
struct Duplicate {
    SwitcherBinding existing;
    bool operator==(const Duplicate&) const = default;
};
struct RejectedNoModifier {
    bool operator==(const RejectedNoModifier&) const = default;
};
struct RejectedReservedBySystem {
    bool operator==(const RejectedReservedBySystem&) const = default;
};
}  // namespace bindingproposal
using SwitcherBindingProposal =
    std::variant<bindingproposal::Accepted, bindingproposal::Duplicate, bindingproposal::RejectedNoModifier,
                 bindingproposal::RejectedReservedBySystem>;

/// Judges a combination before a switcher shortcut takes it. Unlike the suite's global shortcuts, Super+Tab and
/// Super+Shift+Tab stay free (the switcher's own defaults), and conflicts are looked for only among the
/// switcher's shortcuts, active or not.
struct SwitcherBindingRecorder {
    /// The combinations the system keeps, less Super+Tab and Super+Shift+Tab.
    static const QSet<HotkeyBinding>& reserved();
    /// In order: no modifier, reserved, `replacing` not in `bindings` (accepted, unchanged), a duplicate other
    /// than `replacing` itself, else the list with `replacing` given the new combination, direction and mode kept.
    static SwitcherBindingProposal propose(KeyCode key, ModifierCombo modifiers, const SwitcherBinding& replacing,
                                           const QList<SwitcherBinding>& bindings);
};

}  // namespace qv::switcher
