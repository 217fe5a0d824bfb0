// Keys and menus as a user meets them: typed through the test session's X server with xdotool, so that the
// shortcut map of this process decides as it does for a user.

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Common/DisplayTools.h"
#include "Common/SessionDisplay.h"
#include "Common/TestPaths.h"
#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandBarView.h"
#include "ExplorerApp/PickFolderBarView.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleUI/RibbonFlatButton.h"

namespace {

using qv::explorer::CommandCatalog;
using qv::explorer::CommandContext;
using qv::explorer::CommandID;
using qv::explorerapp::CommandActions;
using qv::explorerapp::CommandBarView;
using qv::explorerapp::CommandMenuKeys;
using qv::explorerapp::PickFolderBarView;
using qv::explorerapp::RenameField;

constexpr int kBound = 5000;

class CommandKeysSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
        auto* layout = new QVBoxLayout(&window);
        field = new RenameField(&window);
        other = new QPushButton(QStringLiteral("outro"), &window);
        layout->addWidget(field);
        layout->addWidget(other);
        actions.setKeys(CommandMenuKeys{{qv::ModifierCombo::control, qv::TwinRule::commandEverywhere}});
        // Items selected in a writable folder that has a history: delete, back and new folder are enabled.
        CommandContext context = CommandContext::neutral(QStringLiteral("/home/ana"));
        context.selection = qv::explorer::SelectionKind::Files{1};
        context.canGoBack = true;
        actions.setContext(context);
        ASSERT_TRUE(actions.isEnabled(CommandID::delete_));
        ASSERT_TRUE(actions.isEnabled(CommandID::back));
        ASSERT_TRUE(actions.isEnabled(CommandID::newFolder));
        actions.attach(&window);
        window.resize(420, 120);
        window.show();
        activate(&window);
    }

    void activate(QWidget* target)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(target));
        ASSERT_TRUE(qv::test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                       QString::number(target->winId())}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == target; }, kBound));
    }

    void type(const QString& key)
    {
        ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), key}));
    }

    QWidget window;
    RenameField* field = nullptr;
    QPushButton* other = nullptr;
    CommandActions actions;
};

TEST_F(CommandKeysSessionTest, inAnEditedFieldDeleteAndAltLeftGoToTheFieldAndFireNoCommand)
{
    QSignalSpy chosen(&actions, &CommandActions::commandChosen);
    field->beginEditing(QStringLiteral("relatório.txt"), false);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kBound));
    field->setCursorPosition(0);

    type(QStringLiteral("Delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("elatório.txt"); }, kBound));
    // Alt+Left goes to the field, which has no use for it on Linux: it neither goes back nor moves the caret. The
    // next typed letter shows that every key before it was handled.
    field->setCursorPosition(field->text().size());
    type(QStringLiteral("alt+Left"));
    type(QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text().endsWith(u'x'); }, kBound));
    EXPECT_EQ(field->text(), QStringLiteral("elatório.txtx"));
    EXPECT_EQ(chosen.size(), 0);

    // A Control combination takes its normal way: the shortcut of the window's action.
    type(QStringLiteral("ctrl+shift+n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 1; }, kBound));
    EXPECT_EQ(chosen.last().at(0).value<CommandID>(), CommandID::newFolder);
    EXPECT_EQ(field->text(), QStringLiteral("elatório.txtx"));
}

TEST_F(CommandKeysSessionTest, keysOutsideEditingAreNotIntercepted)
{
    QSignalSpy chosen(&actions, &CommandActions::commandChosen);
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, kBound));
    type(QStringLiteral("Delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 1; }, kBound));
    EXPECT_EQ(chosen[0][0].value<CommandID>(), CommandID::delete_);

    // A field that shows a name without editing it leaves the key alone as well.
    field->setText(QStringLiteral("nome"));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kBound));
    type(QStringLiteral("alt+Left"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 2; }, kBound));
    EXPECT_EQ(chosen[1][0].value<CommandID>(), CommandID::back);
}

TEST_F(CommandKeysSessionTest, theEqualKeyShowsAsPlusAndFiresZoomIn)
{
    ASSERT_TRUE(actions.isEnabled(CommandID::zoomIn));
    EXPECT_EQ(actions.action(CommandID::zoomIn)->shortcut().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl++"));
    QSignalSpy chosen(&actions, &CommandActions::commandChosen);
    other->setFocus();
    type(QStringLiteral("ctrl+equal"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 1; }, kBound));
    EXPECT_EQ(chosen[0][0].value<CommandID>(), CommandID::zoomIn);
    // Its command twin too.
    type(QStringLiteral("super+equal"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 2; }, kBound));
    EXPECT_EQ(chosen[1][0].value<CommandID>(), CommandID::zoomIn);
}

TEST_F(CommandKeysSessionTest, escapePressesThePickBarsCancel)
{
    PickFolderBarView bar;
    bar.showChosen(QStringLiteral("/home/ana/Relatórios"));
    QSignalSpy cancelled(&bar, &PickFolderBarView::cancelPressed);
    bar.show();
    activate(&bar);
    type(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.size() == 1; }, kBound));
}

TEST_F(CommandKeysSessionTest, theNarrowCommandBarOnScreen)
{
    CommandActions barActions;
    CommandBarView bar(barActions);
    bar.show();
    activate(&bar);
    bar.resize(bar.minimumSurfaceWidth() + 40, CommandBarView::kHeight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.fit() && !bar.fit()->overflow.isEmpty(); }, kBound));
    ASSERT_TRUE(bar.button(CommandID::new_)->isVisible());
    ASSERT_TRUE(bar.button(CommandID::more)->isVisible());
    QCoreApplication::processEvents();
    const QImage shot = bar.screen()->grabWindow(bar.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    EXPECT_GE(colours.size(), 3) << "drawn buttons, not one flat colour";
    const QString artifacts = qv::test::buildPath(u"test-artifacts");
    ASSERT_TRUE(QDir().mkpath(artifacts));
    EXPECT_TRUE(shot.save(artifacts + QStringLiteral("/explorer-command-bar-narrow.png")));
}

TEST_F(CommandKeysSessionTest, aHeadDropsItsMenuOnPressAndAPlainButtonActsOnRelease)
{
    CommandActions barActions;
    CommandBarView bar(barActions);
    bar.resize(1000, CommandBarView::kHeight);
    bar.show();
    activate(&bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.fit() && bar.fit()->showsLabels; }, kBound));
    QSignalSpy chosen(&bar, &CommandBarView::commandChosen);

    QWidget* paste = bar.button(CommandID::paste);
    const QPoint pasteAt = paste->mapToGlobal(paste->rect().center());
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(pasteAt.x()),
                                   QString::number(pasteAt.y())}));
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.button(CommandID::paste)->isDown(); }, kBound));
    EXPECT_EQ(chosen.size(), 0);
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 1; }, kBound));
    EXPECT_EQ(chosen[0][0].value<CommandID>(), CommandID::paste);

    QWidget* head = bar.button(CommandID::sort);
    const QPoint headAt = head->mapToGlobal(head->rect().center());
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(headAt.x()),
                                   QString::number(headAt.y())}));
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QMenu* menu = bar.menu(CommandID::sort);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kBound));
    EXPECT_EQ(menu->pos(), head->mapToGlobal(QPoint(0, head->height() + 2)));
    EXPECT_EQ(menu->activeAction(), nullptr);
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    type(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible() && !bar.button(CommandID::sort)->isDown(); }, kBound));
    EXPECT_EQ(chosen.size(), 1);
}

}  // namespace
