#include <functional>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ExplorerApp/ListViewController.h"
#include "ListCommandTestSupport.h"

namespace {

using qv::KeyCode;
using qv::ModifierCombo;
using qv::ShortcutPolicy;
using qv::explorer::ClipboardMode;
using qv::explorer::CommandID;
using qv::explorer::ExplorerAction;
using qv::explorerapp::ListViewController;
using qv::test::ListCommandBench;

/// "a.txt", "b.txt", "c.txt" in /f, listed.
struct KeyBench : ListCommandBench {
    explicit KeyBench(ModifierCombo primary = ModifierCombo::control)
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            fs->add(QStringLiteral("/f/") + QLatin1String(name), false, 1);
        ShortcutPolicy policy;
        policy.primary = primary;
        list->setShortcutPolicy(policy);
    }
    bool load() { return showAndWait(QStringLiteral("/f")); }
};

struct KeyCase {
    const char* name;
    ModifierCombo primary;
    KeyCode key;
    Qt::KeyboardModifiers modifiers;
    /// What the press must have done; none: the listing must not take the press.
    std::function<bool(KeyBench&)> effect;
    /// "b.txt" is selected (and the cursor on it) before the press.
    bool withSelection = false;
};

TEST(ListKeys, TheKeyMapRulesEndToEndUnderBothPrimaryModifiers)
{
    const auto allSelected = [](KeyBench& b) { return b.list->selection().selected().size() == 3; };
    const auto copied = [](KeyBench& b) { return b.list->clipboard().mode() == ClipboardMode::copy; };
    const auto cut = [](KeyBench& b) { return b.list->clipboard().mode() == ClipboardMode::cut; };
    const auto cursorAt = [](qsizetype index) {
        return [index](KeyBench& b) { return b.list->cursor() == index; };
    };
    const ModifierCombo control = ModifierCombo::control;
    const ModifierCombo command = ModifierCombo::command;
    const KeyCase cases[] = {
        {"primary Control: Control+A selects all", control, KeyCode::a, Qt::ControlModifier, allSelected},
        {"primary Control: Control+C copies", control, KeyCode::c, Qt::ControlModifier, copied, true},
        {"primary Control: Control+X cuts", control, KeyCode::x, Qt::ControlModifier, cut, true},
        {"primary Control: Super+C copies as well", control, KeyCode::c, Qt::MetaModifier, copied, true},
        {"primary Control: Control+Home goes to the first", control, KeyCode::home, Qt::ControlModifier, cursorAt(0)},
        {"primary Control: Control+End goes to the last", control, KeyCode::end, Qt::ControlModifier, cursorAt(2)},
        {"primary Control: Control+Left does nothing", control, KeyCode::left, Qt::ControlModifier, nullptr},
        {"primary Control: Alt+Down goes to the last", control, KeyCode::down, Qt::AltModifier, cursorAt(2)},
        {"primary Command: Super+A selects all", command, KeyCode::a, Qt::MetaModifier, allSelected},
        {"primary Command: Super+X cuts", command, KeyCode::x, Qt::MetaModifier, cut, true},
        {"primary Command: Control+A is no key", command, KeyCode::a, Qt::ControlModifier, nullptr},
        {"primary Command: Control+Home still goes to the first", command, KeyCode::home, Qt::ControlModifier,
         cursorAt(0)},
        {"plain Down without a cursor takes the first", control, KeyCode::down, Qt::NoModifier, cursorAt(0)},
        {"plain Up without a cursor takes the last", command, KeyCode::up, Qt::NoModifier, cursorAt(2)},
        {"Shift+Backspace does nothing", control, KeyCode::backspace, Qt::ShiftModifier, nullptr},
        {"plain Left is left to the table", control, KeyCode::left, Qt::NoModifier, nullptr},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyBench bench(c.primary);
        ASSERT_TRUE(bench.load());
        if (c.withSelection)
            bench.list->toggleCheckbox(bench.indexOf(QStringLiteral("b.txt")));
        const bool handled = bench.handled(c.key, c.modifiers);
        if (!c.effect) {
            EXPECT_FALSE(handled);
            continue;
        }
        EXPECT_TRUE(handled);
        KeyBench fresh(c.primary);
        ASSERT_TRUE(fresh.load());
        if (c.withSelection)
            fresh.list->toggleCheckbox(fresh.indexOf(QStringLiteral("b.txt")));
        fresh.press(c.key, c.modifiers);
        EXPECT_TRUE(c.effect(fresh));
    }
}

TEST(ListKeys, NavigationPropertiesAndFilterKeysReachTheWindow)
{
    KeyBench bench;
    ASSERT_TRUE(bench.load());
    QList<ExplorerAction> navigate;
    QObject::connect(bench.list.get(), &ListViewController::navigateRequested,
                     [&](const ExplorerAction& action) { navigate.append(action); });
    QSignalSpy pathBar(bench.list.get(), &ListViewController::focusPathBarRequested);
    QSignalSpy properties(bench.list.get(), &ListViewController::propertiesRequested);
    QSignalSpy filter(bench.list.get(), &ListViewController::filterChanged);
    bench.press(KeyCode::backspace);
    bench.press(KeyCode::right, Qt::AltModifier);
    bench.press(KeyCode::up, Qt::MetaModifier);
    ASSERT_EQ(navigate.size(), 3);
    EXPECT_EQ(navigate[0], ExplorerAction(ExplorerAction::Command::back));
    EXPECT_EQ(navigate[1], ExplorerAction(ExplorerAction::Command::forward));
    EXPECT_EQ(navigate[2], ExplorerAction(ExplorerAction::Command::up));
    bench.press(KeyCode::l, Qt::ControlModifier);
    EXPECT_EQ(pathBar.size(), 1);
    bench.press(KeyCode::period, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(filter.size(), 1);
    // Nothing focused: the shown folder's properties.
    bench.press(KeyCode::enter, Qt::AltModifier);
    ASSERT_EQ(properties.size(), 1);
    EXPECT_EQ(properties[0][0].toString(), QStringLiteral("/f"));
    bench.list->toggleCheckbox(bench.indexOf(QStringLiteral("b.txt")));
    bench.press(KeyCode::enter, Qt::AltModifier);
    EXPECT_EQ(properties[1][0].toString(), QStringLiteral("/f/b.txt"));
}

TEST(ListKeys, PropertiesWithNothingShownAskForTheRoot)
{
    ListCommandBench bench;
    QSignalSpy properties(bench.list.get(), &ListViewController::propertiesRequested);
    EXPECT_TRUE(bench.handled(KeyCode::enter, Qt::AltModifier));
    ASSERT_EQ(properties.size(), 1);
    EXPECT_EQ(properties[0][0].toString(), QStringLiteral("/"));
}

TEST(ListKeys, HiddenCommandsSwallowTheirKeysButCopyIsNeverGated)
{
    KeyBench bench;
    bench.withRunner();
    ASSERT_TRUE(bench.load());
    bench.list->setHiddenCommands({CommandID::rename, CommandID::copy, CommandID::delete_, CommandID::cut});
    bench.list->toggleCheckbox(0);
    EXPECT_TRUE(bench.handled(KeyCode::f2));
    EXPECT_FALSE(bench.list->isRenaming());
    EXPECT_TRUE(bench.handled(KeyCode::forwardDelete));
    EXPECT_TRUE(bench.handled(KeyCode::x, Qt::ControlModifier));
    EXPECT_TRUE(bench.list->clipboard().isEmpty());
    EXPECT_TRUE(bench.handled(KeyCode::c, Qt::ControlModifier));
    EXPECT_EQ(bench.list->clipboard().mode(), ClipboardMode::copy);
    EXPECT_TRUE(bench.fs->trashed().isEmpty());
}

TEST(ListKeys, DeleteKeysTrashOrDeleteForGood)
{
    KeyBench bench;
    bench.withRunner();
    bool asked = false;
    bench.dialogs->onConfirmDelete = [&](qsizetype) -> QCoro::Task<bool> {
        asked = true;
        co_return false;
    };
    ASSERT_TRUE(bench.load());
    bench.list->toggleCheckbox(bench.indexOf(QStringLiteral("a.txt")));
    bench.press(KeyCode::backspace, Qt::MetaModifier);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !bench.fs->trashed().isEmpty(); }));
    EXPECT_EQ(bench.fs->trashed(), QStringList{QStringLiteral("/f/a.txt")});
    bench.list->clearSelection();
    bench.list->toggleCheckbox(bench.indexOf(QStringLiteral("b.txt")));
    bench.press(KeyCode::forwardDelete, Qt::ShiftModifier);
    ASSERT_TRUE(qv::test::waitUntil([&] { return asked; }));
    EXPECT_TRUE(bench.fs->exists(QStringLiteral("/f/b.txt")));
}

TEST(ListKeys, EscapeClearsTheSelectionOrAPendingCutElseIsNotTaken)
{
    KeyBench bench;
    ASSERT_TRUE(bench.load());
    EXPECT_FALSE(bench.handled(KeyCode::escape));
    bench.list->toggleCheckbox(0);
    EXPECT_TRUE(bench.handled(KeyCode::escape));
    EXPECT_TRUE(bench.list->selection().selected().empty());
    bench.list->toggleCheckbox(1);
    bench.press(KeyCode::x, Qt::ControlModifier);
    bench.list->clearSelection();
    ASSERT_EQ(bench.list->clipboard().mode(), ClipboardMode::cut);
    EXPECT_TRUE(bench.handled(KeyCode::escape));
    EXPECT_TRUE(bench.list->clipboard().isEmpty());
    EXPECT_FALSE(bench.handled(KeyCode::escape));
}

TEST(ListKeys, TypeToSelectWrapsThroughNamesLowerCased)
{
    ListCommandBench bench;
    for (const char* name : {"alpha", "b2", "beta", "Bob", "1file"})
        bench.fs->add(QStringLiteral("/t/") + QLatin1String(name), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/t")));
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
        bench.press(KeyCode::b);
        ASSERT_TRUE(bench.list->cursor());
        visited.append(bench.list->entries()[*bench.list->cursor()].name);
        EXPECT_EQ(bench.list->selection().selected().size(), 1u);
    }
    QStringList bNames{QStringLiteral("b2"), QStringLiteral("beta"), QStringLiteral("Bob")};
    EXPECT_EQ(QSet<QString>(visited.begin(), visited.begin() + 3), QSet<QString>(bNames.begin(), bNames.end()));
    EXPECT_EQ(visited[3], visited[0]);
    bench.press(KeyCode::one);
    EXPECT_EQ(bench.list->entries()[*bench.list->cursor()].name, QStringLiteral("1file"));
    bench.press(KeyCode::z);
    EXPECT_EQ(bench.list->entries()[*bench.list->cursor()].name, QStringLiteral("1file"));
}

TEST(ListKeys, TheTreePassesOnlyBackspaceAndEscape)
{
    KeyBench bench;
    ASSERT_TRUE(bench.load());
    int navigate = 0;
    QObject::connect(bench.list.get(), &ListViewController::navigateRequested, [&] { ++navigate; });
    bench.list->toggleCheckbox(0);
    const auto fromTree = [&](KeyCode key) {
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, qv::x11Keycode(key), 0, 0);
        return bench.list->handleKeyFromTree(event);
    };
    EXPECT_FALSE(fromTree(KeyCode::f2));
    EXPECT_FALSE(fromTree(KeyCode::enter));
    EXPECT_FALSE(fromTree(KeyCode::c));
    EXPECT_FALSE(bench.list->isRenaming());
    EXPECT_EQ(bench.list->selection().selected().size(), 1u);
    EXPECT_TRUE(fromTree(KeyCode::backspace));
    EXPECT_EQ(navigate, 1);
    EXPECT_TRUE(fromTree(KeyCode::escape));
    EXPECT_TRUE(bench.list->selection().selected().empty());
    EXPECT_FALSE(fromTree(KeyCode::escape));
}

TEST(ListKeys, ControlSpaceTogglesTheCursorsEntry)
{
    KeyBench bench;
    ASSERT_TRUE(bench.load());
    EXPECT_FALSE(bench.handled(KeyCode::space, Qt::ControlModifier));
    bench.press(KeyCode::down);
    bench.press(KeyCode::down, Qt::ShiftModifier);
    ASSERT_EQ(bench.list->selection().selected().size(), 2u);
    bench.press(KeyCode::space, Qt::ControlModifier);
    EXPECT_EQ(bench.list->selection().selected().size(), 1u);
}

}  // namespace
