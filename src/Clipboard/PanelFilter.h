#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "Clipboard/ClipboardItem.h"
#include "QuorvelleCore/Keys/KeyCode.h"

// The history panel's list rules that need no window.
namespace qv::clipboard::PanelFilter {

/// The items whose search text holds the trimmed, folded query, in their order; all of them for a blank query.
QList<ClipboardItem> apply(const QList<ClipboardItem>& items, QStringView query);
/// "clipboard.panel.filtering." and the kind's word.
QString statusKey(ItemKind kind);
/// Digits 1 to 9, on the main row or the keypad, choose positions 0 to 8.
std::optional<int> shortcutIndex(KeyCode key);

}  // namespace qv::clipboard::PanelFilter
