#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/AgentEditMenu.h"

namespace qv::ui {
namespace {

/// A focusable control that answers undo and nothing else, and has no keys of its own.
class UndoCounter final : public QWidget {
    Q_OBJECT
public:
    UndoCounter() { setFocusPolicy(Qt::StrongFocus); }
    int undos = 0;

public Q_SLOTS:
    void undo() { ++undos; }
};

class AgentEditMenuTest : public ::testing::Test {
protected:
    void SetUp() override { L::setPreferredLanguage(QStringLiteral("pt-BR")); }
    void TearDown() override
    {
        L::setPreferredLanguage(std::nullopt);
        delete qApp->findChild<QObject*>(QStringLiteral("qv.agentEditMenu"));
    }

    /// Shows `window` active with `focus` holding the keyboard focus.
    static void focus(QWidget& window, QWidget* focus)
    {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        focus->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_EQ(QApplication::focusWidget(), focus);
    }

    static QAction* item(const char* titleKey)
    {
        QMenu* menu = AgentEditMenu::installed(qApp);
        return menu ? menu->findChild<QAction*>(QString::fromLatin1(titleKey)) : nullptr;
    }
};

TEST_F(AgentEditMenuTest, SelectAllCutAndUndoGiveTheTextBack)
{
    AgentEditMenu::install(qApp);
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("abc"), &window);
    field->setObjectName(QStringLiteral("field"));
    focus(window, field);

    for (const char* key : {"notes.menu.selectAll", "notes.menu.cut"}) {
        QAction* action = item(key);
        ASSERT_NE(action, nullptr) << key;
        action->trigger();
    }
    EXPECT_EQ(field->text(), QString());
    item("notes.menu.undo")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

TEST_F(AgentEditMenuTest, ControlKeysRunTheFocusedWidgetsSlot)
{
    AgentEditMenu::install(qApp);
    QWidget window;
    auto* counter = new UndoCounter();
    counter->setParent(&window);
    focus(window, counter);
    QTest::keyClick(counter, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(counter->undos, 1);
    // The design's command key is Super here, which the platform leaves to the desktop.
    QTest::keyClick(counter, Qt::Key_Z, Qt::MetaModifier);
    // A command the widget does not answer runs nothing.
    QTest::keyClick(counter, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(counter->undos, 1);
}

TEST_F(AgentEditMenuTest, MenuHoldsTheAppItemAndTheEditEntriesInTheLanguageInForce)
{
    AgentEditMenu::install(qApp);
    L::setPreferredLanguage(QStringLiteral("en"));
    AgentEditMenu::install(qApp);
    EXPECT_EQ(qApp->findChildren<QObject*>(QStringLiteral("qv.agentEditMenu"), Qt::FindDirectChildrenOnly).size(), 1);

    QMenu* main = AgentEditMenu::installed(qApp);
    ASSERT_NE(main, nullptr);
    const QList<QAction*> top = main->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), L::string(QStringLiteral("app.name")));
    ASSERT_NE(top[0]->menu(), nullptr);
    EXPECT_TRUE(top[0]->menu()->actions().isEmpty());
    EXPECT_EQ(top[1]->text(), QStringLiteral("Edit"));
    ASSERT_NE(top[1]->menu(), nullptr);
    const QList<QAction*> edit = top[1]->menu()->actions();
    ASSERT_EQ(edit.size(), 7);
    EXPECT_TRUE(edit[2]->isSeparator());
    EXPECT_EQ(edit[0]->text(), QStringLiteral("Undo"));
    EXPECT_EQ(edit[0]->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(edit[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(edit[6]->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    for (QAction* action : edit) {
        if (!action->isSeparator()) {
            EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut) << action->objectName().toStdString();
        }
    }

    // The design's key equivalents stay as data: redo is z with command and shift, undo z with command alone.
    const auto& entries = AgentEditMenu::entries();
    EXPECT_EQ(entries[0]->key, QStringLiteral("z"));
    EXPECT_EQ(entries[0]->modifiers, ModifierCombo::command);
    EXPECT_EQ(entries[1]->key, QStringLiteral("z"));
    EXPECT_EQ(entries[1]->modifiers, (ModifierCombo{ModifierCombo::command, ModifierCombo::shift}));
    EXPECT_FALSE(entries[2].has_value());
}

}  // namespace
}  // namespace qv::ui

#include "AgentEditMenuTest.moc"
