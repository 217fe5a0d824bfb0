#pragma once

#include <QString>

#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv::explorer {

/// A command's key: the key, whether it takes the policy's primary modifier, and the other modifiers it asks.
struct CommandShortcut {
    /// One key with its exact modifiers.
    struct Binding {
        KeyCode key = KeyCode::a;
        ModifierCombo modifiers;
        bool operator==(const Binding&) const = default;
    };

    KeyCode key = KeyCode::a;
    bool primary = false;
    bool shift = false;
    bool option = false;
    bool command = false;

    /// The modifiers asked besides the primary one.
    ModifierCombo extra() const;
    /// The key with `primaryModifier` when the shortcut asks for it, plus its other modifiers.
    Binding binding(ModifierCombo primaryModifier) const;
    /// The lower-case key character the shortcut policy compares ("a", ".", "f1").
    QString keyCharacter() const;
    bool operator==(const CommandShortcut&) const = default;
};

}  // namespace qv::explorer
