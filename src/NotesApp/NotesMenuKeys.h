#pragma once

#include <QKeySequence>
#include <QList>

#include "NotesCore/NotesMenuShortcuts.h"

// The editor's menu key equivalents as Qt key sequences. An action's entries become the shortcuts of its one
// menu action, in order: the first is shown in the menu; alternates and hidden twins answer their keys without
// an item of their own.
namespace qv::notesapp::NotesMenuKeys {

/// The function-key characters of F3 and F5 become those keys; the rest is the suite's menu key conversion.
/// Empty for an empty key.
QKeySequence keySequence(const notes::NotesMenuShortcuts::Shortcut& shortcut);

/// Every entry of the action under the policy, in order, without repeats; empty for an action without keys.
QList<QKeySequence> keySequences(notes::NotesAction action, const ShortcutPolicy& policy);

}  // namespace qv::notesapp::NotesMenuKeys
