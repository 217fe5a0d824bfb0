#include <array>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCoreUI/EditActions.h"
#include "QuorvelleCoreUI/ResponderChain.h"

using namespace qv;

namespace {

enum class Command { save, toggle, close, copy };

}  // namespace

// The first responder that holds a command answers it, enabled or not; a command nobody holds is disabled.
TEST(ResponderChainTest, TheFirstResponderHoldingACommandAnswersIt)
{
    QStringList ran;
    bool toggled = true;
    bool windowCanSave = true;
    const ActionTable<Command> window{
        {Command::save, [&] { ran << QStringLiteral("window save"); }, [&](QAction*) { return windowCanSave; }},
        {Command::toggle, [&] { ran << QStringLiteral("toggle"); },
         [&](QAction* item) {
             if (item) {
                 item->setCheckable(true);
                 item->setChecked(toggled);
             }
             return true;
         }},
    };
    const ActionTable<Command> application{
        {Command::save, [&] { ran << QStringLiteral("application save"); }},
        {Command::close, [&] { ran << QStringLiteral("close"); }},
    };
    struct Case {
        const char* name;
        bool withWindow;
        bool windowCanSave;
        Command command;
        bool performs;
        const char* runs;
    };
    const std::array<Case, 6> cases{{
        {"window answers first", true, true, Command::save, true, "window save"},
        {"a disabled answer is final", true, false, Command::save, false, nullptr},
        {"without a key window the application answers", false, false, Command::save, true, "application save"},
        {"the application answers what the window lacks", true, true, Command::close, true, "close"},
        {"nobody answers", true, true, Command::copy, false, nullptr},
        {"a toggle", true, true, Command::toggle, true, "toggle"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        windowCanSave = c.windowCanSave;
        const ResponderChain<Command> chain{c.withWindow ? &window : nullptr, &application};
        QAction item;
        EXPECT_EQ(chain.validate(c.command, &item), c.performs);
        EXPECT_EQ(chain.perform(c.command, &item), c.performs);
        EXPECT_EQ(ran, c.runs ? QStringList{QString::fromLatin1(c.runs)} : QStringList{});
    }
    QAction item;
    toggled = false;
    EXPECT_TRUE(ResponderChain<Command>({&window}).validate(Command::toggle, &item));
    EXPECT_TRUE(item.isCheckable());
    EXPECT_FALSE(item.isChecked());
    EXPECT_TRUE(ResponderChain<Command>({&window}).validate(Command::toggle, nullptr));  // no item to mark
}

// Edit commands reach the focused control through its own actions; a control without the command disables it.
TEST(EditActionsTest, EditCommandsGoToTheFocusedControl)
{
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("copied text"), &window);
    auto* plain = new QWidget(&window);
    plain->setFocusPolicy(Qt::StrongFocus);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 5000));

    const ActionTable<Command> focus = EditActions::focusTable<Command>({{Command::copy, EditCommand::selectAll}});
    const ResponderChain<Command> chain{&focus};
    field->deselect();
    EXPECT_TRUE(chain.validate(Command::copy, nullptr));
    EXPECT_TRUE(chain.perform(Command::copy));
    EXPECT_EQ(field->selectedText(), QStringLiteral("copied text"));
    QAction* own = EditActions::of(field, EditCommand::selectAll);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(field->actions().contains(own));
    EXPECT_EQ(EditActions::of(field, EditCommand::selectAll), own);  // made once

    plain->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == plain; }, 5000));
    EXPECT_FALSE(chain.validate(Command::copy, nullptr));
    EXPECT_FALSE(chain.perform(Command::copy));
    EXPECT_EQ(EditActions::of(plain, EditCommand::selectAll), nullptr);
}
