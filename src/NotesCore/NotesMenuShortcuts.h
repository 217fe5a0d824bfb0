#pragma once

#include <array>

#include <QList>
#include <QString>

#include "NotesCore/NotesAction.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

// The key equivalents of the editor's menu actions under a shortcut policy. Each action has an ordered
// list of entries: the first is the menu item's own (and the only visible one); alternates show while their
// modifiers are held; hidden entries are not shown but their keys work.
namespace qv::notes::NotesMenuShortcuts {

/// The actions with key equivalents, in menu order; every other action has none.
inline constexpr std::array<NotesAction, 25> keyedActions{
    NotesAction::newTab,       NotesAction::newWindow,     NotesAction::open,     NotesAction::save,
    NotesAction::saveAs,       NotesAction::print,         NotesAction::closeTab, NotesAction::closeWindow,
    NotesAction::undo,         NotesAction::redo,          NotesAction::cut,      NotesAction::copy,
    NotesAction::paste,        NotesAction::selectAll,     NotesAction::find,     NotesAction::replace,
    NotesAction::findNext,     NotesAction::findPrevious,  NotesAction::goToLine, NotesAction::dateTime,
    NotesAction::showSpelling, NotesAction::checkSpelling, NotesAction::zoomIn,   NotesAction::zoomOut,
    NotesAction::zoomReset,
};

struct Shortcut {
    NotesAction action = NotesAction::newTab;
    /// One lower-case character or punctuation mark, or a function-key character (`f3()`, `f5()`).
    QString key;
    ModifierCombo modifiers;
    /// Folds into the entry before it.
    bool isAlternate = false;
    bool isHidden = false;

    bool isVisible() const { return !isAlternate && !isHidden; }
    bool operator==(const Shortcut&) const = default;
};

/// The function-key characters of F3 (U+F706) and F5 (U+F708).
QString f3();
QString f5();

/// Empty for an action without key equivalents.
QList<Shortcut> shortcuts(NotesAction action, const ShortcutPolicy& policy);
/// All keyed actions' entries, action after action in menu order.
QList<Shortcut> table(const ShortcutPolicy& policy);

/// Alternates that cannot fold into the entry before them (first entry, another action or key, the same
/// modifiers, or a hidden entry before). Empty for a well-formed list.
QList<Shortcut> unfoldableAlternates(const QList<Shortcut>& entries);
/// Hidden entries also marked alternate, and hidden entries whose key a visible entry of the same action
/// already has. Empty for a well-formed list.
QList<Shortcut> misplacedHidden(const QList<Shortcut>& entries);

}  // namespace qv::notes::NotesMenuShortcuts
