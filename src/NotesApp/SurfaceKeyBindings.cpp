#include "NotesApp/SurfaceKeyBindings.h"

#include <algorithm>
#include <array>

// The editing component's headers use the Qt keywords that the project turns off.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

#include "NotesApp/NotesMenuKeys.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notesapp::SurfaceKeyBindings {

namespace {

/// Commands that change more than the typed text or the caret, or the surface's own zoom.
constexpr QsciCommand::Command kNotPlain[] = {
    QsciCommand::LineDelete,
    QsciCommand::LineCut,
    QsciCommand::LineCopy,
    QsciCommand::LineTranspose,
    QsciCommand::LineDuplicate,
    QsciCommand::SelectionDuplicate,
    QsciCommand::SelectionLowerCase,
    QsciCommand::SelectionUpperCase,
    QsciCommand::MoveSelectedLinesUp,
    QsciCommand::MoveSelectedLinesDown,
    QsciCommand::ZoomIn,
    QsciCommand::ZoomOut,
};

}  // namespace

QList<QKeySequence> menuKeys()
{
    QList<QKeySequence> keys;
    for (ModifierCombo primary : std::array<ModifierCombo, 2>{ModifierCombo::control, ModifierCombo::command}) {
        for (TwinRule twins : allCases<TwinRule>()) {
            for (notes::NotesAction action : notes::NotesMenuShortcuts::keyedActions) {
                for (const QKeySequence& key : NotesMenuKeys::keySequences(action, ShortcutPolicy{primary, twins}))
                    if (!keys.contains(key))
                        keys << key;
            }
        }
    }
    return keys;
}

void clearBuiltInBindings(QsciScintilla& surface)
{
    QList<int> taken;
    for (const QKeySequence& key : menuKeys())
        taken << key[0].toCombined();
    for (QsciCommand* command : surface.standardCommands()->commands()) {
        if (std::find(std::begin(kNotPlain), std::end(kNotPlain), command->command()) != std::end(kNotPlain)) {
            command->setKey(0);
            command->setAlternateKey(0);
            continue;
        }
        if (command->key() != 0 && taken.contains(command->key()))
            command->setKey(0);
        if (command->alternateKey() != 0 && taken.contains(command->alternateKey()))
            command->setAlternateKey(0);
    }
}

}  // namespace qv::notesapp::SurfaceKeyBindings
