#pragma once

#include <array>

#include <QList>
#include <QString>

#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

// The key equivalents of the editor's menu commands under a shortcut policy. Each command has an ordered
// list of entries: the first is the menu item's own (and the only visible one); alternates show while their
// modifiers are held; hidden entries are not shown but their keys work.
namespace qv::notes::NotesMenuShortcuts {

enum class Command {
    newTab, newWindow, open, save, saveAs, print, closeTab, closeWindow,
    undo, redo, cut, copy, paste, selectAll,
    find, replace, findNext, findPrevious, goToLine, dateTime,
    showSpelling, checkSpelling, zoomIn, zoomOut, zoomReset,
};

/// Every command, in menu order.
inline constexpr std::array<Command, 25> allCommands{
    Command::newTab, Command::newWindow, Command::open, Command::save, Command::saveAs, Command::print,
    Command::closeTab, Command::closeWindow, Command::undo, Command::redo, Command::cut, Command::copy,
    Command::paste, Command::selectAll, Command::find, Command::replace, Command::findNext, Command::findPrevious,
    Command::goToLine, Command::dateTime, Command::showSpelling, Command::checkSpelling, Command::zoomIn,
    Command::zoomOut, Command::zoomReset,
};

struct Shortcut {
    Command command = Command::newTab;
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

QList<Shortcut> shortcuts(Command command, const ShortcutPolicy& policy);
/// All commands' entries, command after command in menu order.
QList<Shortcut> table(const ShortcutPolicy& policy);

/// Alternates that cannot fold into the entry before them (first entry, another command or key, the same
/// modifiers, or a hidden entry before). Empty for a well-formed list.
QList<Shortcut> unfoldableAlternates(const QList<Shortcut>& entries);
/// Hidden entries also marked alternate, and hidden entries whose key a visible entry of the same command
/// already has. Empty for a well-formed list.
QList<Shortcut> misplacedHidden(const QList<Shortcut>& entries);

} // namespace qv::notes::NotesMenuShortcuts
