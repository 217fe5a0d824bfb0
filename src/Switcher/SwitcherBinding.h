#pragma once

#include <QJsonValue>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "Switcher/SwitcherMode.h"

namespace qv::switcher {

/// One switcher shortcut: the key with its exact modifier set, the direction and the session it opens.
/// Stored as {"base": {"key", "modifiers"}, "reverse", "mode": "windows"|"applications"}, keys in this order.
struct SwitcherBinding {
    HotkeyBinding base;
    bool reverse = false;
    SwitcherMode mode = SwitcherMode::windows;

    KeyCode key() const { return base.key; }
    ModifierCombo modifiers() const { return base.modifiers; }

    QJsonValue toJson() const;
    /// All three members are required; a "mode" that is not exactly one of the two names fails with the
    /// description "modo desconhecido".
    static json::Decoded<SwitcherBinding> fromJson(const QJsonValue& value);

    bool operator==(const SwitcherBinding&) const = default;
};

}  // namespace qv::switcher
