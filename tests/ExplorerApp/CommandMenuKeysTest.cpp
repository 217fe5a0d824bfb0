#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace {

using qv::ModifierCombo;
using qv::ShortcutPolicy;
using qv::TwinRule;
using qv::explorer::CommandID;
using qv::explorer::CommandShortcut;
using qv::explorerapp::CommandActions;
using qv::explorerapp::CommandMenuKeys;
using Equivalent = CommandMenuKeys::Equivalent;

const ShortcutPolicy kControlEverywhere{ModifierCombo::control, TwinRule::commandEverywhere};
const ShortcutPolicy kControlFive{ModifierCombo::control, TwinRule::universalFive};
const ShortcutPolicy kCommandEverywhere{ModifierCombo::command, TwinRule::commandEverywhere};
const ShortcutPolicy kCommandFive{ModifierCombo::command, TwinRule::universalFive};

QStringList portable(const QList<QKeySequence>& sequences)
{
    QStringList texts;
    for (const QKeySequence& s : sequences)
        texts << s.toString(QKeySequence::PortableText);
    return texts;
}

struct KeysCase {
    const char* name;
    ShortcutPolicy policy;
    CommandID command;
    QStringList sequences;
};

TEST(CommandMenuKeysTest, sequencesFollowThePolicyTheShownOneFirst)
{
    const KeysCase cases[] = {
        {"copy, control, twins everywhere", kControlEverywhere, CommandID::copy, {"Ctrl+C", "Meta+C"}},
        {"copy, control, five twins", kControlFive, CommandID::copy, {"Ctrl+C", "Meta+C"}},
        {"copy, command", kCommandEverywhere, CommandID::copy, {"Meta+C"}},
        {"zoom in shows + and answers =", kControlFive, CommandID::zoomIn, {"Ctrl++", "Ctrl+="}},
        {"zoom in with its twin", kControlEverywhere, CommandID::zoomIn, {"Ctrl++", "Ctrl+=", "Meta++", "Meta+="}},
        {"zoom out", kCommandFive, CommandID::zoomOut, {"Meta+-"}},
        {"delete is forward delete", kControlEverywhere, CommandID::delete_, {"Del"}},
        {"delete permanently", kCommandEverywhere, CommandID::deletePermanently, {"Shift+Del"}},
        {"refresh on F5", kControlFive, CommandID::refresh, {"F5"}},
        {"back on option and left", kControlFive, CommandID::back, {"Alt+Left"}},
        {"up on command and up", kControlFive, CommandID::up, {"Meta+Up"}},
        {"properties on option and return", kControlFive, CommandID::properties, {"Alt+Return"}},
        {"rename shows no key", kControlEverywhere, CommandID::rename, {}},
        {"a command without a shortcut", kControlEverywhere, CommandID::compress, {}},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(portable(CommandMenuKeys{c.policy}.keySequences(c.command)), c.sequences);
    }
}

TEST(CommandMenuKeysTest, equivalentsKeepTheMenuCharacters)
{
    const CommandMenuKeys control{kControlEverywhere};
    EXPECT_EQ(control.equivalents(CommandID::copy),
              (QList<Equivalent>{{"c", ModifierCombo::control}, {"c", ModifierCombo::command}}));
    EXPECT_EQ(control.equivalents(CommandID::delete_), (QList<Equivalent>{{QString(QChar(0xF728)), {}}}));
    EXPECT_EQ(CommandMenuKeys{kControlFive}.equivalents(CommandID::zoomIn),
              (QList<Equivalent>{{"+", ModifierCombo::control}}));
    EXPECT_TRUE(control.equivalents(CommandID::rename).isEmpty());

    struct BindingCase {
        qv::KeyCode key;
        std::optional<QString> shown;
    };
    const BindingCase bindings[] = {
        {qv::KeyCode::f5, QString(QChar(0xF708))},  {qv::KeyCode::f1, QString(QChar(0xF704))},
        {qv::KeyCode::f6, std::nullopt},            {qv::KeyCode::f12, std::nullopt},
        {qv::KeyCode::tab, std::nullopt},           {qv::KeyCode::space, std::nullopt},
        {qv::KeyCode::escape, std::nullopt},        {qv::KeyCode::keypadClear, std::nullopt},
        {qv::KeyCode::minus, QStringLiteral("-")},  {qv::KeyCode::q, QStringLiteral("q")},
        {qv::KeyCode::keypadMultiply, QStringLiteral("*")},
        {qv::KeyCode::enter, QStringLiteral("\r")}, {qv::KeyCode::left, QString(QChar(0xF702))},
    };
    for (const BindingCase& b : bindings) {
        SCOPED_TRACE(qv::displayName(b.key).toStdString());
        const auto e = CommandMenuKeys::equivalent({b.key, ModifierCombo::shift});
        ASSERT_EQ(e.has_value(), b.shown.has_value());
        if (e) {
            EXPECT_EQ(e->key, *b.shown);
            // An upper-case key never implies shift: only the binding's own modifiers count.
            EXPECT_EQ(e->modifiers, ModifierCombo(ModifierCombo::shift));
        }
    }
}

TEST(CommandMenuKeysTest, noTwoCommandsShareASequenceUnderAnyPolicy)
{
    for (const ShortcutPolicy& policy : {kControlEverywhere, kControlFive, kCommandEverywhere, kCommandFive}) {
        const CommandMenuKeys keys{policy};
        QHash<QKeySequence, CommandID> owners;
        for (const CommandID id : qv::allCases<CommandID>())
            for (const QKeySequence& s : keys.keySequences(id)) {
                EXPECT_FALSE(owners.contains(s)) << s.toString().toStdString() << " of " << qv::rawString(id).toStdString()
                                                 << " and " << qv::rawString(owners.value(s)).toStdString();
                owners.insert(s, id);
            }
    }
}

class CommandActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        actions.attach(&window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    CommandActions actions;
};

TEST_F(CommandActionsTest, alternatesAndSecondKeysAreOneActionThatAnswersEveryKey)
{
    actions.setKeys(CommandMenuKeys{kControlEverywhere});
    QSignalSpy chosen(&actions, &CommandActions::commandChosen);
    // Copy and its command twin: one key, two modifiers. Redo: a second key.
    const QList<CommandID> commands{CommandID::copy, CommandID::redo};
    for (const CommandID id : commands) {
        const QList<QKeySequence> sequences = actions.action(id)->shortcuts();
        ASSERT_GE(sequences.size(), 2) << qv::rawString(id).toStdString();
        EXPECT_EQ(sequences, actions.keys().keySequences(id));
        for (const QKeySequence& sequence : sequences) {
            chosen.clear();
            QTest::keySequence(&window, sequence);
            ASSERT_EQ(chosen.size(), 1) << sequence.toString().toStdString();
            EXPECT_EQ(chosen[0][0].value<CommandID>(), id);
        }
    }
    const QStringList redoKeys = portable(actions.action(CommandID::redo)->shortcuts());
    EXPECT_TRUE(redoKeys.contains(QStringLiteral("Ctrl+Y")));
    EXPECT_TRUE(redoKeys.contains(QStringLiteral("Ctrl+Shift+Z")));
}

TEST_F(CommandActionsTest, aKeyOfACommandTheContextDisablesDoesNothing)
{
    QSignalSpy chosen(&actions, &CommandActions::commandChosen);
    qv::explorer::CommandContext context = qv::explorer::CommandContext::neutral(QStringLiteral("/tmp"));
    ASSERT_FALSE(qv::explorer::CommandCatalog::isEnabled(CommandID::copy, context));
    actions.setContext(context);
    EXPECT_FALSE(actions.action(CommandID::copy)->isEnabled());
    QTest::keySequence(&window, actions.action(CommandID::copy)->shortcuts().value(0));
    EXPECT_FALSE(actions.perform(CommandID::copy));
    EXPECT_EQ(chosen.size(), 0);

    // The same key once the context enables it.
    context.selection = qv::explorer::SelectionKind::Files{2};
    ASSERT_TRUE(qv::explorer::CommandCatalog::isEnabled(CommandID::copy, context));
    actions.setContext(context);
    QTest::keySequence(&window, actions.action(CommandID::copy)->shortcuts().value(0));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<CommandID>(), CommandID::copy);
}

}  // namespace
