#include "NotesApp/NotesMenuKeys.h"

#include "QuorvelleCoreUI/MenuKeys.h"

namespace qv::notesapp::NotesMenuKeys {

using notes::NotesMenuShortcuts::Shortcut;

QKeySequence keySequence(const Shortcut& shortcut)
{
    if (shortcut.key == notes::NotesMenuShortcuts::f3())
        return MenuKeys::keySequence(shortcut.modifiers, Qt::Key_F3);
    if (shortcut.key == notes::NotesMenuShortcuts::f5())
        return MenuKeys::keySequence(shortcut.modifiers, Qt::Key_F5);
    return MenuKeys::keySequence(shortcut.modifiers, shortcut.key);
}

QList<QKeySequence> keySequences(notes::NotesAction action, const ShortcutPolicy& policy)
{
    QList<QKeySequence> sequences;
    for (const Shortcut& shortcut : notes::NotesMenuShortcuts::shortcuts(action, policy)) {
        const QKeySequence sequence = keySequence(shortcut);
        if (!sequence.isEmpty() && !sequences.contains(sequence))
            sequences << sequence;
    }
    return sequences;
}

}  // namespace qv::notesapp::NotesMenuKeys
