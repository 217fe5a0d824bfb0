#pragma once

#include <QKeySequence>
#include <QList>

class QsciScintilla;

// The editing surface comes with command keys of its own (transpose line, cut line, duplicate, case changes,
// its own zoom), which it claims before any menu shortcut. The editor keeps only plain navigation and editing
// there, and no key that a menu command answers to under either shortcut policy: those reach the menu, whose
// zoom is the editor's own and shows in the status bar.
namespace qv::notesapp::SurfaceKeyBindings {

/// Every key of every menu command under each primary modifier (control, command) and twin rule.
QList<QKeySequence> menuKeys();

/// Clears the surface's bindings that are more than plain navigation and editing, and every binding to one of
/// `menuKeys()`. Called once per surface, when it is made.
void clearBuiltInBindings(QsciScintilla& surface);

}  // namespace qv::notesapp::SurfaceKeyBindings
