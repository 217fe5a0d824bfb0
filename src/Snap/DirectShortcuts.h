#pragma once

#include <optional>
#include <span>

#include <QHash>
#include <QString>

#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "Snap/EdgeTarget.h"

namespace qv::snap {

/// A hot-key action of the snap module and its key.
struct ActionKey {
    QString actionID;
    KeyCode key;
};

/// The hot keys that snap the focused window straight to an edge target, or put it back.
namespace DirectShortcuts {

/// Control and option, shared with the group restore keys.
ModifierCombo modifiers();
/// "direct.left", "direct.right", "direct.up", "direct.down" with the arrow keys, in that order.
std::span<const ActionKey> actions();
/// The action that puts the window back where it was before it was snapped.
QString restoreAction();
/// Each action's key with `modifiers()`.
const QHash<QString, HotkeyBinding>& factoryBindings();
/// The edge an action snaps to; none for the restore action and any unknown id.
std::optional<EdgeTarget> target(const QString& actionID);

}  // namespace DirectShortcuts

}  // namespace qv::snap
