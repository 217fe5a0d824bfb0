#include "QuorvelleCoreUI/MenuKeys.h"

namespace qv::MenuKeys {

Qt::KeyboardModifiers modifiers(ModifierCombo combo)
{
    Qt::KeyboardModifiers result;
    if (combo.contains(ModifierCombo::control))
        result |= Qt::ControlModifier;
    if (combo.contains(ModifierCombo::option))
        result |= Qt::AltModifier;
    if (combo.contains(ModifierCombo::shift))
        result |= Qt::ShiftModifier;
    if (combo.contains(ModifierCombo::command))
        result |= Qt::MetaModifier;
    return result;
}

Qt::Key key(const QString& character)
{
    if (character.isEmpty())
        return Qt::Key_unknown;
    const QKeySequence parsed(character.left(1).toUpper());
    return parsed.isEmpty() ? Qt::Key_unknown : parsed[0].key();
}

QKeySequence keySequence(ModifierCombo combo, Qt::Key key)
{
    if (key == Qt::Key_unknown)
        return {};
    return QKeySequence(QKeyCombination(modifiers(combo), key));
}

QKeySequence keySequence(ModifierCombo combo, const QString& character)
{
    return keySequence(combo, key(character));
}

}  // namespace qv::MenuKeys
