#pragma once

#include <QKeySequence>
#include <QString>

#include "QuorvelleCore/Keys/ModifierCombo.h"

// Menu key equivalents as Qt key sequences, shared by the document programs. Each program maps its own special
// characters (function keys, backspace) to Qt keys and hands the rest here.
namespace qv::MenuKeys {

/// Control, option, shift and command become Ctrl, Alt, Shift and Meta (the Super key).
Qt::KeyboardModifiers modifiers(ModifierCombo combo);

/// The Qt key of a key character, case-insensitive; Qt::Key_unknown for an empty string.
Qt::Key key(const QString& character);

/// The modifiers with a Qt key; empty for Qt::Key_unknown.
QKeySequence keySequence(ModifierCombo combo, Qt::Key key);

/// The modifiers with a key character; empty for an empty key.
QKeySequence keySequence(ModifierCombo combo, const QString& character);

}  // namespace qv::MenuKeys
