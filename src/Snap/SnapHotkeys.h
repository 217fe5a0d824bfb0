#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/HotkeyClaim.h"
#include "Snap/SnapSettings.h"

/// The snap module's global hot keys as its settings record gives them: which actions are claimed, with which
/// binding, and how a binding the user recorded changes the record.
namespace qv::snap::SnapHotkeys {

/// The owner of every claim.
inline const QString ownerID = QStringLiteral("snap");
/// Opens the layout strip for the focused window.
inline const QString panelOpenAction = QStringLiteral("panel.open");

/// The effective binding of an action: the record's own, else the factory one, else control+option+1 for a group
/// action and control+option+left arrow for any other.
HotkeyBinding binding(const SnapSettings& settings, const QString& actionID);

/// In claim order: "panel.open" while the strip and its shortcut trigger are on, the four group restores always,
/// the four direct snaps while their trigger is on.
QList<HotkeyClaim> claims(const SnapSettings& settings);

/// The group number of "group.1" to "group.4"; none for any other id.
std::optional<int> groupNumber(const QString& actionID);

/// The record with `binding` for `actionID`, validated; none for an unknown action or when nothing changes.
std::optional<SnapSettings> rebound(const SnapSettings& settings, const HotkeyBinding& binding,
                                    const QString& actionID);

}  // namespace qv::snap::SnapHotkeys
