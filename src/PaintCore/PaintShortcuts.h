#pragma once

#include <map>

#include <QList>
#include <QString>

#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintKeyEquivalent.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

namespace qv::paint {

/// The key equivalents of the paint commands under the suite's shortcut policy; computed, never stored.
/// An empty primary modifier counts as the command key throughout.
class PaintShortcuts final {
public:
    /// The function-key characters of Page Up and Page Down, and backspace.
    static const QString pageUp;
    static const QString pageDown;
    static const QString backspace;

    PaintShortcuts() = delete;

    /// The commands with a bound key, in table order.
    static const QList<PaintCommand>& commands();
    /// Never handed out: command-W, command-M, command-H, option-command-H, command-Q.
    static const QList<PaintKeyEquivalent>& reserved();

    /// The primary equivalent of each bound command for a primary modifier; reserved ones are left out.
    static std::map<PaintCommand, PaintKeyEquivalent> table(ModifierCombo modifier);
    /// The further equivalents: the command twin, the fixed ones, then the primary-modifier aliases.
    static QList<PaintKeyEquivalent> aliases(PaintCommand command, const ShortcutPolicy& policy);
    /// Every equivalent, the one to show in the menu first; empty for a command without any.
    static QList<PaintKeyEquivalent> equivalents(PaintCommand command, const ShortcutPolicy& policy);
};

}  // namespace qv::paint
