#include "Switcher/SwitcherBindingRecorder.h"

#include "QuorvelleCore/Keys/ShortcutRecorderModel.h"

namespace qv::switcher {

const QSet<HotkeyBinding>& SwitcherBindingRecorder::reserved()
{
    static const QSet<HotkeyBinding> set = [] {
        QSet<HotkeyBinding> s = ShortcutRecorderModel::reserved();
        s.remove(HotkeyBinding{KeyCode::tab, ModifierCombo::command});
        s.remove(HotkeyBinding{KeyCode::tab, ModifierCombo{ModifierCombo::command, ModifierCombo::shift}});
        return s;
    }();
    return set;
}

SwitcherBindingProposal SwitcherBindingRecorder::propose(KeyCode key, ModifierCombo modifiers,
                                                         const SwitcherBinding& replacing,
                                                         const QList<SwitcherBinding>& bindings)
{
    if (modifiers == ModifierCombo())
        return bindingproposal::RejectedNoModifier{};
    const HotkeyBinding combination{key, modifiers};
    if (reserved().contains(combination))
        return bindingproposal::RejectedReservedBySystem{};
    const qsizetype at = bindings.indexOf(replacing);
    if (at < 0)
        return bindingproposal::Accepted{bindings};
    for (const SwitcherBinding& existing : bindings) {
        if (existing.base != combination)
            continue;
        if (existing == replacing && replacing.base == combination)
            continue;
        return bindingproposal::Duplicate{existing};
    }
    QList<SwitcherBinding> next = bindings;
    next[at].base = combination;
    return bindingproposal::Accepted{next};
}

}  // namespace qv::switcher
