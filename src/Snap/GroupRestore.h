#pragma once

#include <optional>
#include <span>

#include <QHash>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "Snap/DirectShortcuts.h"
#include "Snap/Layout.h"
#include "Snap/SnapGroup.h"

namespace qv::snap {

/// The hot keys that bring standing snap groups 1 to 4 back.
namespace GroupRestore {

/// "group.1" to "group.4" with the digit keys 1 to 4, in that order.
std::span<const ActionKey> actions();
/// Every group action id begins with it.
QString actionPrefix();
/// Each action's key with `DirectShortcuts::modifiers()`.
const QHash<QString, HotkeyBinding>& factoryBindings();
/// 0 for "group.1" up to 3 for "group.4", exact ids only.
std::optional<int> index(const QString& actionID);
/// One menu title per group, in the groups' order: its id, the name of its layout in `catalog` (the raw layout
/// id when the layout is gone) and its member count.
QStringList menuTitles(std::span<const SnapGroup> groups, std::span<const Layout> catalog,
                       const std::optional<QString>& language = std::nullopt);

}  // namespace GroupRestore

}  // namespace qv::snap
