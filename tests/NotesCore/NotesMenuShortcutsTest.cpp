#include <algorithm>

#include <gtest/gtest.h>

#include <QSet>

#include "NotesCore/NotesMenuShortcuts.h"

using namespace qv;
using namespace qv::notes;
using namespace qv::notes::NotesMenuShortcuts;

namespace {

const ModifierCombo P_CMD = ModifierCombo::command;
const ModifierCombo CTRL = ModifierCombo::control;
const ModifierCombo SHIFT = ModifierCombo::shift;
const ModifierCombo OPT = ModifierCombo::option;

Shortcut main(NotesAction a, const char* key, ModifierCombo m)
{
    return {a, QString::fromLatin1(key), m, false, false};
}
Shortcut alt(NotesAction a, const char* key, ModifierCombo m)
{
    return {a, QString::fromLatin1(key), m, true, false};
}
Shortcut hidden(NotesAction a, const char* key, ModifierCombo m)
{
    return {a, QString::fromLatin1(key), m, false, true};
}

}  // namespace

// One table names every action: each stored name reads back as its action, and the key table lists each
// action with keys once, so each key belongs to exactly one menu item.
TEST(NotesActionTest, storedNamesAreUniqueAndEveryKeyedActionIsListedOnce)
{
    QSet<QString> names;
    for (NotesAction action : allCases<NotesAction>()) {
        const QString name = rawString(action);
        EXPECT_TRUE(name.endsWith(u':')) << name.toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        EXPECT_EQ(enumFromString<NotesAction>(name), action) << name.toStdString();
    }
    EXPECT_FALSE(enumFromString<NotesAction>(QStringLiteral("saveDocument")).has_value());
    for (NotesAction action : allCases<NotesAction>()) {
        const auto listed = std::count(keyedActions.begin(), keyedActions.end(), action);
        EXPECT_LE(listed, 1) << rawString(action).toStdString();
        for (TwinRule rule : allCases<TwinRule>()) {
            for (ModifierCombo primary : {P_CMD, CTRL}) {
                const QList<Shortcut> entries = shortcuts(action, ShortcutPolicy{primary, rule});
                EXPECT_EQ(!entries.isEmpty(), listed == 1) << rawString(action).toStdString();
                for (const Shortcut& entry : entries)
                    EXPECT_EQ(entry.action, action) << rawString(action).toStdString();
            }
        }
    }
}

TEST(NotesMenuShortcutsTest, CommandPrimary)
{
    for (TwinRule rule : allCases<TwinRule>()) {
        SCOPED_TRACE(rawString(rule).toStdString());
        const ShortcutPolicy policy{P_CMD, rule};
        const QList<Shortcut> all = table(policy);
        for (NotesAction c : keyedActions) {
            const QList<Shortcut> entries = shortcuts(c, policy);
            const qsizetype expected =
                (c == NotesAction::redo || c == NotesAction::zoomIn || c == NotesAction::zoomOut) ? 2 : 1;
            EXPECT_EQ(entries.size(), expected);
        }
        EXPECT_EQ(shortcuts(NotesAction::redo, policy), (QList<Shortcut>{main(NotesAction::redo, "z", P_CMD | SHIFT),
                                                                         hidden(NotesAction::redo, "y", P_CMD)}));
        EXPECT_EQ(
            shortcuts(NotesAction::zoomIn, policy),
            (QList<Shortcut>{main(NotesAction::zoomIn, "=", P_CMD), alt(NotesAction::zoomIn, "=", P_CMD | SHIFT)}));
        EXPECT_EQ(
            shortcuts(NotesAction::zoomOut, policy),
            (QList<Shortcut>{main(NotesAction::zoomOut, "-", P_CMD), alt(NotesAction::zoomOut, "-", P_CMD | SHIFT)}));
        EXPECT_EQ(shortcuts(NotesAction::replace, policy),
                  (QList<Shortcut>{main(NotesAction::replace, "f", P_CMD | OPT)}));
        EXPECT_TRUE(unfoldableAlternates(all).isEmpty());
        EXPECT_TRUE(misplacedHidden(all).isEmpty());
    }
}

TEST(NotesMenuShortcutsTest, ControlWithUniversalFive)
{
    const ShortcutPolicy policy{CTRL, TwinRule::universalFive};
    for (NotesAction c :
         {NotesAction::undo, NotesAction::cut, NotesAction::copy, NotesAction::paste, NotesAction::selectAll}) {
        const auto entries = shortcuts(c, policy);
        ASSERT_EQ(entries.size(), 2);
        EXPECT_TRUE(entries[1].isAlternate);
        EXPECT_EQ(entries[1].modifiers, P_CMD);
    }
    for (NotesAction c :
         {NotesAction::newTab, NotesAction::save, NotesAction::find, NotesAction::saveAs, NotesAction::goToLine}) {
        EXPECT_EQ(shortcuts(c, policy).size(), 1);
    }
    EXPECT_EQ(shortcuts(NotesAction::redo, policy),
              (QList<Shortcut>{main(NotesAction::redo, "y", CTRL), hidden(NotesAction::redo, "z", P_CMD | SHIFT)}));
    EXPECT_EQ(shortcuts(NotesAction::replace, policy), (QList<Shortcut>{main(NotesAction::replace, "h", CTRL)}));
    EXPECT_EQ(shortcuts(NotesAction::zoomIn, policy),
              (QList<Shortcut>{main(NotesAction::zoomIn, "=", CTRL), alt(NotesAction::zoomIn, "=", CTRL | SHIFT)}));
    const QList<Shortcut> all = table(policy);
    EXPECT_TRUE(unfoldableAlternates(all).isEmpty());
    EXPECT_TRUE(misplacedHidden(all).isEmpty());
}

TEST(NotesMenuShortcutsTest, ControlWithCommandEverywhere)
{
    const ShortcutPolicy policy{CTRL, TwinRule::commandEverywhere};
    EXPECT_EQ(shortcuts(NotesAction::newTab, policy),
              (QList<Shortcut>{main(NotesAction::newTab, "t", CTRL), alt(NotesAction::newTab, "t", P_CMD)}));
    EXPECT_EQ(shortcuts(NotesAction::saveAs, policy), (QList<Shortcut>{main(NotesAction::saveAs, "s", CTRL | SHIFT),
                                                                       alt(NotesAction::saveAs, "s", P_CMD | SHIFT)}));
    EXPECT_EQ(shortcuts(NotesAction::redo, policy),
              (QList<Shortcut>{main(NotesAction::redo, "y", CTRL), alt(NotesAction::redo, "y", P_CMD),
                               hidden(NotesAction::redo, "z", P_CMD | SHIFT)}));
    EXPECT_EQ(shortcuts(NotesAction::replace, policy),
              (QList<Shortcut>{main(NotesAction::replace, "h", CTRL), hidden(NotesAction::replace, "f", P_CMD | OPT)}));
    EXPECT_EQ(shortcuts(NotesAction::zoomIn, policy),
              (QList<Shortcut>{main(NotesAction::zoomIn, "=", CTRL), alt(NotesAction::zoomIn, "=", CTRL | SHIFT),
                               alt(NotesAction::zoomIn, "=", P_CMD), alt(NotesAction::zoomIn, "=", P_CMD | SHIFT)}));
    const QList<Shortcut> all = table(policy);
    EXPECT_EQ(all.size(), 50);
    EXPECT_TRUE(unfoldableAlternates(all).isEmpty());
    EXPECT_TRUE(misplacedHidden(all).isEmpty());
    for (NotesAction c : keyedActions) {
        const auto entries = shortcuts(c, policy);
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_TRUE(entries[0].isVisible());
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const Shortcut& s) { return s.isVisible(); }), 1);
    }
}

TEST(NotesMenuShortcutsTest, FixedCommandsIgnoreThePolicy)
{
    const QList<Shortcut> expected{main(NotesAction::findNext, "", {}), main(NotesAction::findPrevious, "", SHIFT),
                                   main(NotesAction::dateTime, "", {}), main(NotesAction::showSpelling, ":", P_CMD),
                                   main(NotesAction::checkSpelling, ";", P_CMD)};
    for (const ShortcutPolicy& policy :
         {ShortcutPolicy{CTRL, TwinRule::universalFive}, ShortcutPolicy{P_CMD, TwinRule::commandEverywhere},
          ShortcutPolicy{CTRL, TwinRule::commandEverywhere}}) {
        QList<Shortcut> got;
        for (NotesAction c : {NotesAction::findNext, NotesAction::findPrevious, NotesAction::dateTime,
                              NotesAction::showSpelling, NotesAction::checkSpelling})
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
    const QList<Shortcut> startsWithAlternate{alt(NotesAction::copy, "c", P_CMD)};
    EXPECT_EQ(unfoldableAlternates(startsWithAlternate), startsWithAlternate);
    const QList<Shortcut> afterHidden{main(NotesAction::redo, "y", CTRL), hidden(NotesAction::redo, "y", SHIFT),
                                      alt(NotesAction::redo, "y", P_CMD)};
    EXPECT_EQ(unfoldableAlternates(afterHidden), QList<Shortcut>{afterHidden[2]});
    const QList<Shortcut> otherKey{main(NotesAction::copy, "c", CTRL), alt(NotesAction::copy, "x", P_CMD)};
    EXPECT_EQ(unfoldableAlternates(otherKey), QList<Shortcut>{otherKey[1]});
    const QList<Shortcut> sameModifiers{main(NotesAction::copy, "c", CTRL), alt(NotesAction::copy, "c", CTRL)};
    EXPECT_EQ(unfoldableAlternates(sameModifiers), QList<Shortcut>{sameModifiers[1]});
    const QList<Shortcut> otherAction{main(NotesAction::copy, "c", CTRL), alt(NotesAction::cut, "c", P_CMD)};
    EXPECT_EQ(unfoldableAlternates(otherAction), QList<Shortcut>{otherAction[1]});

    const QList<Shortcut> shadowed{main(NotesAction::redo, "y", CTRL), hidden(NotesAction::redo, "y", P_CMD)};
    EXPECT_EQ(misplacedHidden(shadowed), QList<Shortcut>{shadowed[1]});
    const Shortcut hiddenAlternate{NotesAction::redo, "z", P_CMD, true, true};
    EXPECT_EQ(misplacedHidden({main(NotesAction::redo, "y", CTRL), hiddenAlternate}), QList<Shortcut>{hiddenAlternate});
}
