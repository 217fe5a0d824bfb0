#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "NotesCore/NotesMenuShortcuts.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCoreUI/EditActions.h"

namespace qv::notesapp {

/// Every command of the editor's menus. The raw value is the command's stored name (the menu item's object
/// name, which scripts and tests use).
enum class NotesAction {
    about, preferences, quit,
    newTab, newWindow, open, clearRecentFiles, save, saveAs, toggleWritesThrough, discardDraft, pageSetup, print,
    closeTab, closeWindow,
    undo, redo, cut, copy, paste, deleteSelection, selectAll,
    find, replace, findNext, findPrevious, goToLine, dateTime, showSpelling, checkSpelling, toggleSpellChecking,
    toggleWordWrap, chooseFont,
    zoomIn, zoomOut, zoomReset, toggleStatusBar,
    minimize,
};

} // namespace qv::notesapp

namespace qv {

template <>
struct EnumTraits<notesapp::NotesAction> {
    using A = notesapp::NotesAction;
    static constexpr std::array<EnumEntry<A, std::string_view>, 38> entries{{
        {A::about, "orderFrontStandardAboutPanel:"},
        {A::preferences, "openRerurPreferences:"},
        {A::quit, "terminate:"},
        {A::newTab, "newNotesTab:"},
        {A::newWindow, "newNotesWindow:"},
        {A::open, "openDocument:"},
        {A::clearRecentFiles, "clearRecentFiles:"},
        {A::save, "saveDocument:"},
        {A::saveAs, "saveDocumentAs:"},
        {A::toggleWritesThrough, "toggleWritesThrough:"},
        {A::discardDraft, "discardDraftAndClose:"},
        {A::pageSetup, "notesPageSetup:"},
        {A::print, "notesPrint:"},
        {A::closeTab, "notesCloseTab:"},
        {A::closeWindow, "notesCloseWindow:"},
        {A::undo, "undo:"},
        {A::redo, "redo:"},
        {A::cut, "cut:"},
        {A::copy, "copy:"},
        {A::paste, "paste:"},
        {A::deleteSelection, "delete:"},
        {A::selectAll, "selectAll:"},
        {A::find, "notesShowFind:"},
        {A::replace, "notesShowReplace:"},
        {A::findNext, "notesFindNext:"},
        {A::findPrevious, "notesFindPrevious:"},
        {A::goToLine, "notesGoToLine:"},
        {A::dateTime, "notesInsertDateTime:"},
        {A::showSpelling, "showGuessPanel:"},
        {A::checkSpelling, "checkSpelling:"},
        {A::toggleSpellChecking, "toggleSpellChecking:"},
        {A::toggleWordWrap, "toggleWordWrap:"},
        {A::chooseFont, "notesChooseFont:"},
        {A::zoomIn, "notesZoomIn:"},
        {A::zoomOut, "notesZoomOut:"},
        {A::zoomReset, "notesZoomReset:"},
        {A::toggleStatusBar, "toggleStatusBar:"},
        {A::minimize, "performMiniaturize:"},
    }};
};

} // namespace qv

namespace qv::notesapp {

/// The menu key equivalents of an action: the shortcut command whose keys its item takes, if any.
constexpr std::optional<notes::NotesMenuShortcuts::Command> shortcutCommand(NotesAction action)
{
    using C = notes::NotesMenuShortcuts::Command;
    using A = NotesAction;
    switch (action) {
    case A::newTab: return C::newTab;
    case A::newWindow: return C::newWindow;
    case A::open: return C::open;
    case A::save: return C::save;
    case A::saveAs: return C::saveAs;
    case A::print: return C::print;
    case A::closeTab: return C::closeTab;
    case A::closeWindow: return C::closeWindow;
    case A::undo: return C::undo;
    case A::redo: return C::redo;
    case A::cut: return C::cut;
    case A::copy: return C::copy;
    case A::paste: return C::paste;
    case A::selectAll: return C::selectAll;
    case A::find: return C::find;
    case A::replace: return C::replace;
    case A::findNext: return C::findNext;
    case A::findPrevious: return C::findPrevious;
    case A::goToLine: return C::goToLine;
    case A::dateTime: return C::dateTime;
    case A::showSpelling: return C::showSpelling;
    case A::checkSpelling: return C::checkSpelling;
    case A::zoomIn: return C::zoomIn;
    case A::zoomOut: return C::zoomOut;
    case A::zoomReset: return C::zoomReset;
    default: return std::nullopt;
    }
}

/// The edit command of the focused control that an action runs, if it is one.
constexpr std::optional<EditCommand> editCommand(NotesAction action)
{
    switch (action) {
    case NotesAction::undo: return EditCommand::undo;
    case NotesAction::redo: return EditCommand::redo;
    case NotesAction::cut: return EditCommand::cut;
    case NotesAction::copy: return EditCommand::copy;
    case NotesAction::paste: return EditCommand::paste;
    case NotesAction::selectAll: return EditCommand::selectAll;
    case NotesAction::deleteSelection: return EditCommand::deleteSelection;
    default: return std::nullopt;
    }
}

using NotesActionTable = ActionTable<NotesAction>;

} // namespace qv::notesapp
