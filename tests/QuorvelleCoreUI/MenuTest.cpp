#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include "QuorvelleCoreUI/MenuActionItem.h"
#include "QuorvelleCoreUI/MenuChoice.h"

using namespace qv;

TEST(MenuActionItemTest, RunsItsHandlerAndKeepsItsMark)
{
    int runs = 0;
    MenuActionItem on(QStringLiteral("Show"), true, [&] { ++runs; });
    EXPECT_TRUE(on.isChecked());
    on.trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(on.isChecked());  // the owner rebuilds the menu from its own state
    MenuActionItem off(QStringLiteral("Hide"), false, [&] { runs += 10; });
    EXPECT_FALSE(off.isChecked());
    off.trigger();
    EXPECT_EQ(runs, 11);
    EXPECT_FALSE(off.isChecked());
}

// Made without a state, an entry is a command: no box to tick, and choosing it runs the handler each time.
TEST(MenuActionItemTest, ACommandHasNoMark)
{
    int runs = 0;
    MenuActionItem open(QStringLiteral("Open Paint"), [&] { ++runs; });
    EXPECT_FALSE(open.isCheckable());
    open.trigger();
    open.trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(open.isChecked());
}

TEST(MenuChoiceTest, MarksTheCurrentOptionAndReportsOthers)
{
    enum class Size { small, medium, large };
    QList<Size> chosen;
    QObject owner;
    QAction* item = choiceMenuItem<Size>(
        QStringLiteral("Size"), Size::medium,
        {{Size::small, QStringLiteral("Small")},
         {Size::medium, QStringLiteral("Medium")},
         {Size::large, QStringLiteral("Large")}},
        [&](const Size& s) { chosen.append(s); }, &owner);
    EXPECT_EQ(item->text(), QStringLiteral("Size"));
    ASSERT_NE(item->menu(), nullptr);
    EXPECT_EQ(item->menu()->title(), QStringLiteral("Size"));
    const auto options = item->menu()->actions();
    ASSERT_EQ(options.size(), 3);
    QStringList titles;
    QList<bool> marks;
    for (auto* a : options) {
        titles.append(a->text());
        marks.append(a->isChecked());
    }
    EXPECT_EQ(titles, (QStringList{"Small", "Medium", "Large"}));
    EXPECT_EQ(marks, (QList<bool>{false, true, false}));

    options[1]->trigger();  // the marked one: nothing
    options[2]->trigger();
    options[0]->trigger();
    EXPECT_EQ(chosen, (QList<Size>{Size::large, Size::small}));

    QPointer<QMenu> menu = item->menu();
    delete item;
    EXPECT_TRUE(menu.isNull());
}

TEST(MenuChoiceTest, WithoutOptionsTheSubmenuIsEmpty)
{
    QObject owner;
    bool called = false;
    QAction* item = choiceMenuItem<int>(
        QStringLiteral("Empty"), 1, {}, [&](const int&) { called = true; }, &owner);
    ASSERT_NE(item->menu(), nullptr);
    EXPECT_TRUE(item->menu()->actions().isEmpty());
    item->trigger();
    EXPECT_FALSE(called);
}
