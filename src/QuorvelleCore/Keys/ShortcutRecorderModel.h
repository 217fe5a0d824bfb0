#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include "QuorvelleCore/Keys/HotkeyRegistry.h"
#include "QuorvelleCore/Keys/ShortcutProposal.h"

namespace qv {

/// Judges a global binding the user records for one module action.
struct ShortcutRecorderModel {
    std::optional<HotkeyBinding> current;
    QString ownerID;
    QString actionID;
    HotkeyRegistry registry;  // snapshot taken when the model is made

    /// The 14 combinations the system keeps for itself; membership is exact.
    static const QSet<HotkeyBinding>& reserved();

    /// Stores the binding in `current` when it is accepted after a registry check.
    ShortcutProposal propose(KeyCode key, ModifierCombo modifiers);

    bool operator==(const ShortcutRecorderModel&) const = default;
};

}  // namespace qv
