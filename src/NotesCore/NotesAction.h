#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notes {

/// Every command of the editor's menus. The raw value is the command's stored name (the menu item's object
/// name, which scripts and tests use).
enum class NotesAction {
    about,
    preferences,
    quit,
    newTab,
    newWindow,
    open,
    clearRecentFiles,
    save,
    saveAs,
    toggleWritesThrough,
    discardDraft,
    pageSetup,
    print,
    closeTab,
    closeWindow,
    undo,
    redo,
    cut,
    copy,
    paste,
    deleteSelection,
    selectAll,
    find,
    replace,
    findNext,
    findPrevious,
    goToLine,
    dateTime,
    showSpelling,
    checkSpelling,
    toggleSpellChecking,
    toggleWordWrap,
    chooseFont,
    zoomIn,
    zoomOut,
    zoomReset,
    toggleStatusBar,
    minimize,
};

}  // namespace qv::notes

namespace qv {

template <>
struct EnumTraits<notes::NotesAction> {
    using A = notes::NotesAction;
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

}  // namespace qv
