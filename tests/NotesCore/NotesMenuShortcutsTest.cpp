#include <gtest/gtest.h>

#include "NotesCore/NotesMenuShortcuts.h"

using namespace qv;
using namespace qv::notes;
using namespace qv::notes::NotesMenuShortcuts;

namespace {

const ModifierCombo P_CMD = ModifierCombo::command;
const ModifierCombo CTRL = ModifierCombo::control;
const ModifierCombo SHIFT = ModifierCombo::shift;
const ModifierCombo OPT = ModifierCombo::option;

Shortcut main(Command c, const char* key, ModifierCombo m) { return {c, QString::fromLatin1(key), m, false, false}; }
Shortcut alt(Command c, const char* key, ModifierCombo m) { return {c, QString::fromLatin1(key), m, true, false}; }
Shortcut hidden(Command c, const char* key, ModifierCombo m) { return {c, QString::fromLatin1(key), m, false, true}; }

} // namespace

TEST(NotesMenuShortcutsTest, CommandPrimary)
{
    for (TwinRule rule : allCases<TwinRule>()) {
        SCOPED_TRACE(rawString(rule).toStdString());
        const ShortcutPolicy policy{P_CMD, rule};
        const QList<Shortcut> all = table(policy);
        for (Command c : allCommands) {
            const QList<Shortcut> entries = shortcuts(c, policy);
            const qsizetype expected = (c == Command::redo || c == Command::zoomIn || c == Command::zoomOut) ? 2 : 1;
            EXPECT_EQ(entries.size(), expected);
        }
        EXPECT_EQ(shortcuts(Command::redo, policy),
                  (QList<Shortcut>{main(Command::redo, "z", P_CMD | SHIFT), hidden(Command::redo, "y", P_CMD)}));
        EXPECT_EQ(shortcuts(Command::zoomIn, policy),
                  (QList<Shortcut>{main(Command::zoomIn, "=", P_CMD), alt(Command::zoomIn, "=", P_CMD | SHIFT)}));
        EXPECT_EQ(shortcuts(Command::zoomOut, policy),
                  (QList<Shortcut>{main(Command::zoomOut, "-", P_CMD), alt(Command::zoomOut, "-", P_CMD | SHIFT)}));
        EXPECT_EQ(shortcuts(Command::replace, policy), (QList<Shortcut>{main(Command::replace, "f", P_CMD | OPT)}));
        EXPECT_TRUE(unfoldableAlternates(all).isEmpty());
        EXPECT_TRUE(misplacedHidden(all).isEmpty());
    }
}

TEST(NotesMenuShortcutsTest, ControlWithUniversalFive)
{
    const ShortcutPolicy policy{CTRL, TwinRule::universalFive};
    for (Command c : {Command::undo, Command::cut, Command::copy, Command::paste, Command::selectAll}) {
        const auto entries = shortcuts(c, policy);
        ASSERT_EQ(entries.size(), 2);
        EXPECT_TRUE(entries[1].isAlternate);
        EXPECT_EQ(entries[1].modifiers, P_CMD);
    }
    for (Command c : {Command::newTab, Command::save, Command::find, Command::saveAs, Command::goToLine}) {
        EXPECT_EQ(shortcuts(c, policy).size(), 1);
    }
    EXPECT_EQ(shortcuts(Command::redo, policy),
              (QList<Shortcut>{main(Command::redo, "y", CTRL), hidden(Command::redo, "z", P_CMD | SHIFT)}));
    EXPECT_EQ(shortcuts(Command::replace, policy), (QList<Shortcut>{main(Command::replace, "h", CTRL)}));
    EXPECT_EQ(shortcuts(Command::zoomIn, policy),
              (QList<Shortcut>{main(Command::zoomIn, "=", CTRL), alt(Command::zoomIn, "=", CTRL | SHIFT)}));
    const QList<Shortcut> all = table(policy);
    EXPECT_TRUE(unfoldableAlternates(all).isEmpty());
    EXPECT_TRUE(misplacedHidden(all).isEmpty());
}

TEST(NotesMenuShortcutsTest, ControlWithCommandEverywhere)
{
    const ShortcutPolicy policy{CTRL, TwinRule::commandEverywhere};
    EXPECT_EQ(shortcuts(Command::newTab, policy),
              (QList<Shortcut>{main(Command::newTab, "t", CTRL), alt(Command::newTab, "t", P_CMD)}));
    EXPECT_EQ(shortcuts(Command::saveAs, policy),
              (QList<Shortcut>{main(Command::saveAs, "s", CTRL | SHIFT), alt(Command::saveAs, "s", P_CMD | SHIFT)}));
    EXPECT_EQ(shortcuts(Command::redo, policy),
              (QList<Shortcut>{main(Command::redo, "y", CTRL), alt(Command::redo, "y", P_CMD),
                               hidden(Command::redo, "z", P_CMD | SHIFT)}));
    EXPECT_EQ(shortcuts(Command::replace, policy),
              (QList<Shortcut>{main(Command::replace, "h", CTRL), hidden(Command::replace, "f", P_CMD | OPT)}));
    EXPECT_EQ(shortcuts(Command::zoomIn, policy),
              (QList<Shortcut>{main(Command::zoomIn, "=", CTRL), alt(Command::zoomIn, "=", CTRL | SHIFT),
                               alt(Command::zoomIn, "=", P_CMD), alt(Command::zoomIn, "=", P_CMD | SHIFT)}));
    const QList<Shortcut> all = table(policy);
    EXPECT_EQ(all.size(), 50);
    EXPECT_TRUE(unfoldableAlternates(all).isEmpty());
    EXPECT_TRUE(misplacedHidden(all).isEmpty());
    for (Command c : allCommands) {
        const auto entries = shortcuts(c, policy);
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_TRUE(entries[0].isVisible());
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const Shortcut& s) { return s.isVisible(); }), 1);
    }
}

TEST(NotesMenuShortcutsTest, FixedCommandsIgnoreThePolicy)
{
    const QList<Shortcut> expected{
        main(Command::findNext, "", {}), main(Command::findPrevious, "", SHIFT), main(Command::dateTime, "", {}),
        main(Command::showSpelling, ":", P_CMD), main(Command::checkSpelling, ";", P_CMD)};
    for (const ShortcutPolicy& policy : {ShortcutPolicy{CTRL, TwinRule::universalFive},
                                         ShortcutPolicy{P_CMD, TwinRule::commandEverywhere},
                                         ShortcutPolicy{CTRL, TwinRule::commandEverywhere}}) {
        QList<Shortcut> got;
        for (Command c : {Command::findNext, Command::findPrevious, Command::dateTime, Command::showSpelling,
                          Command::checkSpelling})
            got += shortcuts(c, policy);
        ASSERT_EQ(got.size(), 5);
        EXPECT_EQ(got[0].key, f3());
        EXPECT_EQ(got[1].key, f3());
        EXPECT_EQ(got[2].key, f5());
        for (qsizetype i = 0; i < got.size(); ++i) {
            got[i].key = i < 3 ? QString() : got[i].key;
            EXPECT_EQ(got[i], expected[i]);
        }
    }
    EXPECT_EQ(f3(), QString(QChar(0xF706)));
    EXPECT_EQ(f5(), QString(QChar(0xF708)));
}

TEST(NotesMenuShortcutsTest, ConsistencyChecks)
{
    const QList<Shortcut> startsWithAlternate{alt(Command::copy, "c", P_CMD)};
    EXPECT_EQ(unfoldableAlternates(startsWithAlternate), startsWithAlternate);
    const QList<Shortcut> afterHidden{main(Command::redo, "y", CTRL), hidden(Command::redo, "y", SHIFT),
                                      alt(Command::redo, "y", P_CMD)};
    EXPECT_EQ(unfoldableAlternates(afterHidden), QList<Shortcut>{afterHidden[2]});
    const QList<Shortcut> otherKey{main(Command::copy, "c", CTRL), alt(Command::copy, "x", P_CMD)};
    EXPECT_EQ(unfoldableAlternates(otherKey), QList<Shortcut>{otherKey[1]});
    const QList<Shortcut> sameModifiers{main(Command::copy, "c", CTRL), alt(Command::copy, "c", CTRL)};
    EXPECT_EQ(unfoldableAlternates(sameModifiers), QList<Shortcut>{sameModifiers[1]});
    const QList<Shortcut> otherCommand{main(Command::copy, "c", CTRL), alt(Command::cut, "c", P_CMD)};
    EXPECT_EQ(unfoldableAlternates(otherCommand), QList<Shortcut>{otherCommand[1]});

    const QList<Shortcut> shadowed{main(Command::redo, "y", CTRL), hidden(Command::redo, "y", P_CMD)};
    EXPECT_EQ(misplacedHidden(shadowed), QList<Shortcut>{shadowed[1]});
    const Shortcut hiddenAlternate{Command::redo, "z", P_CMD, true, true};
    EXPECT_EQ(misplacedHidden({main(Command::redo, "y", CTRL), hiddenAlternate}), QList<Shortcut>{hiddenAlternate});
}
