#include "NotesApp/NotesMenuKeys.h"

namespace qv::notesapp::NotesMenuKeys {

using notes::NotesMenuShortcuts::Shortcut;

QKeySequence keySequence(const Shortcut& shortcut)
{
    if (shortcut.key.isEmpty())
        return {};
    int key = 0;
    if (shortcut.key == notes::NotesMenuShortcuts::f3())
        key = Qt::Key_F3;
    else if (shortcut.key == notes::NotesMenuShortcuts::f5())
        key = Qt::Key_F5;
    else
        key = QKeySequence(shortcut.key.left(1).toUpper())[0].key();
    Qt::KeyboardModifiers modifiers;
    if (shortcut.modifiers.contains(ModifierCombo::control))
        modifiers |= Qt::ControlModifier;
    if (shortcut.modifiers.contains(ModifierCombo::option))
        modifiers |= Qt::AltModifier;
    if (shortcut.modifiers.contains(ModifierCombo::shift))
        modifiers |= Qt::ShiftModifier;
    if (shortcut.modifiers.contains(ModifierCombo::command))
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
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
