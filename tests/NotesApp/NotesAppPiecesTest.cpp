#include <array>
#include <csignal>
#include <pthread.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "NotesApp/InstanceHandOver.h"
#include "NotesApp/NotesMenuKeys.h"

namespace qv::notesapp {
namespace {

using notes::NotesAction;

QKeySequence keys(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeySequence(QKeyCombination(modifiers, key));
}

TEST(NotesMenuKeysTest, commandsTakeTheSuitePrimaryModifierAndItsTwins)
{
    const ShortcutPolicy control{ModifierCombo::control, TwinRule::universalFive};
    const ShortcutPolicy command{ModifierCombo::command, TwinRule::universalFive};
    const ShortcutPolicy everywhere{ModifierCombo::control, TwinRule::commandEverywhere};
    struct Case {
        const char* name;
        NotesAction action;
        ShortcutPolicy policy;
        QList<QKeySequence> expected;
    };
    const std::array<Case, 9> cases{{
        {"save under control, no twin", NotesAction::save, control, {keys(Qt::ControlModifier, Qt::Key_S)}},
        {"save with twins everywhere",
         NotesAction::save,
         everywhere,
         {keys(Qt::ControlModifier, Qt::Key_S), keys(Qt::MetaModifier, Qt::Key_S)}},
        {"copy keeps its command twin",
         NotesAction::copy,
         control,
         {keys(Qt::ControlModifier, Qt::Key_C), keys(Qt::MetaModifier, Qt::Key_C)}},
        {"save as under command",
         NotesAction::saveAs,
         command,
         {keys(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_S)}},
        {"redo under control: y, hidden command-shift-z",
         NotesAction::redo,
         control,
         {keys(Qt::ControlModifier, Qt::Key_Y), keys(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_Z)}},
        {"replace under control is h", NotesAction::replace, control, {keys(Qt::ControlModifier, Qt::Key_H)}},
        {"find next is F3 alone", NotesAction::findNext, command, {keys(Qt::NoModifier, Qt::Key_F3)}},
        {"date and time is F5", NotesAction::dateTime, control, {keys(Qt::NoModifier, Qt::Key_F5)}},
        {"zoom in with its shifted alternate",
         NotesAction::zoomIn,
         control,
         {keys(Qt::ControlModifier, Qt::Key_Equal), keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Equal)}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotesMenuKeys::keySequences(c.action, c.policy), c.expected);
    }
}

TEST(NotesMenuKeysTest, everyCommandHasAKeyUnderEveryPolicy)
{
    for (const ShortcutPolicy& policy : {ShortcutPolicy{ModifierCombo::control, TwinRule::universalFive},
                                         ShortcutPolicy{ModifierCombo::command, TwinRule::commandEverywhere}}) {
        for (NotesAction action : notes::NotesMenuShortcuts::keyedActions) {
            const QList<QKeySequence> sequences = NotesMenuKeys::keySequences(action, policy);
            ASSERT_FALSE(sequences.isEmpty()) << rawString(action).toStdString();
            for (const QKeySequence& sequence : sequences)
                EXPECT_NE(sequence[0].key(), Qt::Key_unknown) << rawString(action).toStdString();
        }
    }
}

TEST(InstanceHandOverTest, documentsAreAbsolutePathsWithoutOptions)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList expected;
    };
    const std::array<Case, 6> cases{{
        {"relative and absolute", {"a.txt", "/etc/hosts"}, {"/work/a.txt", "/etc/hosts"}},
        {"options skipped", {"--qv-restore-windows", "-x", "b.txt"}, {"/work/b.txt"}},
        {"after -- everything is a file", {"--", "--odd.txt"}, {"/work/--odd.txt"}},
        {"dots resolved", {"../work/./c.txt"}, {"/work/c.txt"}},
        {"file URL", {"file:///tmp/d%20e.txt"}, {"/tmp/d e.txt"}},
        {"other URLs skipped", {"https://example.org/x.txt"}, {}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstanceHandOver::documentPaths(c.arguments, QStringLiteral("/work")), c.expected);
    }
}

}  // namespace
}  // namespace qv::notesapp
