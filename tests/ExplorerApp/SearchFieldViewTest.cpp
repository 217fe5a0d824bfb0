#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/SearchStatusView.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorerapp::SearchFieldView;
using qv::explorerapp::SearchScopeChoice;
using qv::explorerapp::SearchStatusView;

class ExplorerSearchFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 40);
        view = new SearchFieldView(&window);
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    SearchFieldView* view = nullptr;
};

TEST_F(ExplorerSearchFieldTest, theLensExpandsIntoTheFieldWithTheFolderScopeChosen)
{
    EXPECT_FALSE(view->isExpanded());
    const int collapsedWidth = view->sizeHint().width();
    view->lens()->click();
    EXPECT_TRUE(view->isExpanded());
    EXPECT_TRUE(view->lens()->isHidden());
    EXPECT_FALSE(view->field()->isHidden());
    EXPECT_GT(view->sizeHint().width(), collapsedWidth);
    EXPECT_EQ(view->scope(), SearchScopeChoice::folder);
    EXPECT_EQ(view->scopeButton(SearchScopeChoice::wholeMac)->text(), qv::L::text("explorer.search.scope.wholeMac"));
    EXPECT_TRUE(view->field()->isClearButtonEnabled());
}

TEST(ExplorerSearchFieldLaunch, theClearButtonIsMadeAfterTheFirstFrameOrWhenTheFieldOpens)
{
    // Not while the window is built: its image is read from disk, and the button is not seen before the field opens.
    QWidget window;
    window.resize(400, 40);
    auto* view = new SearchFieldView(&window);
    EXPECT_FALSE(view->field()->isClearButtonEnabled());
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->field()->isClearButtonEnabled(); }, 5000));
    EXPECT_TRUE(view->field()->findChild<QToolButton*>() != nullptr);
    // Opened before any frame was drawn, the field has it at once.
    QWidget hidden;
    auto* early = new SearchFieldView(&hidden);
    early->focusField();
    EXPECT_TRUE(early->field()->isClearButtonEnabled());
}

TEST_F(ExplorerSearchFieldTest, editsScopeChangesAndTheClearButtonReportTextAndScope)
{
    QSignalSpy changed(view, &SearchFieldView::changed);
    // A scope change is reported collapsed too, with the empty text.
    view->scopeButton(SearchScopeChoice::wholeMac)->click();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toString(), QString());
    EXPECT_EQ(changed[0][1].value<SearchScopeChoice>(), SearchScopeChoice::wholeMac);
    view->focusField();
    QTest::keyClicks(view->field(), QStringLiteral("ab"));
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[2][0].toString(), QStringLiteral("ab"));
    EXPECT_EQ(changed[2][1].value<SearchScopeChoice>(), SearchScopeChoice::wholeMac);
    auto* clear = view->field()->findChild<QToolButton*>();
    ASSERT_NE(clear, nullptr);
    clear->click();
    ASSERT_EQ(changed.size(), 4);
    EXPECT_EQ(changed[3][0].toString(), QString());
    // The owner's own text is not an edit.
    view->field()->setText(QStringLiteral("x"));
    EXPECT_EQ(changed.size(), 4);
}

TEST_F(ExplorerSearchFieldTest, escapeAsksToExitOnceAndIsConsumed)
{
    view->focusField();
    QSignalSpy exit(view, &SearchFieldView::exitRequested);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(view->field(), &escape));
    EXPECT_EQ(exit.size(), 1);
}

TEST_F(ExplorerSearchFieldTest, endingEditingWithBlankTextCollapsesAndWithTextStaysExpanded)
{
    QLineEdit other(&window);
    other.show();
    view->focusField();
    view->field()->setText(QStringLiteral("a"));
    other.setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(view->isExpanded());
    view->focusField();
    view->field()->setText(QStringLiteral(" \t "));
    QSignalSpy focusList(view, &SearchFieldView::focusListRequested);
    other.setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(view->isExpanded());
    // The focus had already gone elsewhere.
    EXPECT_TRUE(focusList.isEmpty());
    EXPECT_EQ(view->field()->text(), QStringLiteral(" \t "));
}

TEST_F(ExplorerSearchFieldTest, collapsingWhileTheFieldHasTheKeyboardSendsItToTheListing)
{
    view->focusField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->field()->hasFocus(); }, 2000));
    QSignalSpy focusList(view, &SearchFieldView::focusListRequested);
    view->scopeButton(SearchScopeChoice::wholeMac)->setChecked(true);
    view->collapse();
    EXPECT_EQ(focusList.size(), 1);
    // The scope survives; a second collapse does nothing.
    view->collapse();
    EXPECT_EQ(focusList.size(), 1);
    EXPECT_EQ(view->scope(), SearchScopeChoice::wholeMac);
}

TEST_F(ExplorerSearchFieldTest, plainKeysTypeIntoTheFieldInsteadOfFiringMenuShortcuts)
{
    auto* plain = new QAction(&window);
    plain->setShortcut(QKeySequence(Qt::Key_Delete));
    window.addAction(plain);
    QSignalSpy fired(plain, &QAction::triggered);
    view->focusField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->field()->hasFocus(); }, 2000));
    view->field()->setText(QStringLiteral("ab"));
    view->field()->setCursorPosition(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_TRUE(fired.isEmpty());
    EXPECT_EQ(view->field()->text(), QStringLiteral("b"));
}

TEST_F(ExplorerSearchFieldTest, aNewLanguageRelabelsAndKeepsTextAndScope)
{
    view->focusField();
    view->field()->setText(QStringLiteral("nota"));
    view->scopeButton(SearchScopeChoice::wholeMac)->setChecked(true);
    const auto before = qv::L::preferredLanguage();
    qv::L::setPreferredLanguage(QStringLiteral("en"));
    view->applyLanguage();
    EXPECT_EQ(view->field()->placeholderText(), qv::L::text("explorer.search.placeholder"));
    qv::L::setPreferredLanguage(QStringLiteral("pt-BR"));
    view->applyLanguage();
    EXPECT_EQ(view->scopeButton(SearchScopeChoice::folder)->text(), QStringLiteral("Esta pasta"));
    EXPECT_EQ(view->field()->text(), QStringLiteral("nota"));
    EXPECT_EQ(view->scope(), SearchScopeChoice::wholeMac);
    qv::L::setPreferredLanguage(before);
}

TEST(ExplorerSearchStatusRowTest, showsHidesAndCollapsesToNothing)
{
    QWidget host;
    host.resize(600, 60);
    host.show();
    SearchStatusView row(&host);
    QSignalSpy cancel(&row, &SearchStatusView::cancelRequested);
    QSignalSpy exit(&row, &SearchStatusView::exitRequested);
    EXPECT_TRUE(row.isHidden());
    row.hide();
    EXPECT_TRUE(row.isHidden());
    row.show(QStringLiteral("Pesquisando…"), true, true);
    EXPECT_FALSE(row.isHidden());
    EXPECT_EQ(row.text(), QStringLiteral("Pesquisando…"));
    EXPECT_TRUE(row.isRunning());
    EXPECT_FALSE(row.cancelButton()->isHidden());
    EXPECT_FALSE(row.exitButton()->isHidden());
    row.cancelButton()->click();
    row.exitButton()->click();
    EXPECT_EQ(cancel.size(), 1);
    EXPECT_EQ(exit.size(), 1);
    row.show(QStringLiteral("12 resultados"), false, false);
    EXPECT_FALSE(row.isRunning());
    EXPECT_TRUE(row.cancelButton()->isHidden());
    row.hide();
    EXPECT_TRUE(row.isHidden());
    EXPECT_EQ(row.text(), QString());
    EXPECT_FALSE(row.isRunning());
    row.show(QStringLiteral("de novo"), true, false);
    EXPECT_EQ(row.text(), QStringLiteral("de novo"));
    EXPECT_TRUE(row.cancelButton()->isHidden());
}

}  // namespace
