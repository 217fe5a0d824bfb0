#include <algorithm>
#include <cmath>

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandBarView.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/RibbonFlatButton.h"

namespace {

using qv::explorer::CommandCatalog;
using qv::explorer::CommandContext;
using qv::explorer::CommandID;
using qv::explorer::CommandNode;
using qv::explorerapp::CommandActions;
using qv::explorerapp::CommandBarView;
using qv::explorerapp::CommandMenuKeys;

class CommandBarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }

    // The row's total width with labels, or with command buttons as icons.
    int total(bool labels) const
    {
        const auto& m = bar.metrics();
        double sum = m.insets;
        const QList<CommandNode> nodes = CommandCatalog::commandBar(CommandContext::neutral(QStringLiteral("/")));
        for (const CommandNode& node : nodes) {
            if (node.isSeparator())
                sum += m.separator;
            else if (node.isCommand() && !labels)
                sum += m.iconOnly.value(node.id);
            else
                sum += m.labeled.value(node.id);
        }
        return int(sum + m.spacing * (nodes.size() - 1));
    }

    void setWidth(int width)
    {
        bar.resize(width, CommandBarView::kHeight);
        QCoreApplication::processEvents();
    }

    bool shown(CommandID id) const { return bar.button(id) && bar.button(id)->isVisible(); }

    CommandActions actions;
    CommandBarView bar{actions};
};

TEST_F(CommandBarViewTest, labelsGoFirstThenCommandsMoveIntoMoreAndNewAndMoreStay)
{
    const QList<CommandID> operations{CommandID::cut,    CommandID::copy,  CommandID::paste,
                                      CommandID::rename, CommandID::share, CommandID::delete_};
    ASSERT_GT(total(true), total(false));

    setWidth(total(true));
    ASSERT_TRUE(bar.fit().has_value());
    EXPECT_TRUE(bar.fit()->showsLabels);
    EXPECT_TRUE(bar.fit()->overflow.isEmpty());
    for (const CommandID id : operations) {
        SCOPED_TRACE(qv::rawString(id).toStdString());
        EXPECT_TRUE(shown(id));
        EXPECT_EQ(bar.button(id)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_FALSE(qv::rerurToolTip(bar.button(id)).has_value());
    }
    // Only the "more" head's own items.
    EXPECT_EQ(bar.menu(CommandID::more)->actions().first(), actions.action(CommandID::selectAll));

    setWidth(total(false));
    EXPECT_FALSE(bar.fit()->showsLabels);
    EXPECT_TRUE(bar.fit()->overflow.isEmpty());
    for (const CommandID id : operations) {
        SCOPED_TRACE(qv::rawString(id).toStdString());
        EXPECT_TRUE(shown(id));
        EXPECT_EQ(bar.button(id)->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(qv::rerurToolTip(bar.button(id)), bar.button(id)->accessibleName());
    }
    EXPECT_TRUE(bar.button(CommandID::sort)->text().startsWith(bar.button(CommandID::sort)->accessibleName()));

    setWidth(total(false) - 60);
    ASSERT_FALSE(bar.fit()->overflow.isEmpty());
    const QList<QAction*> more = bar.menu(CommandID::more)->actions();
    // The overflow in row order, a separator, then the head's own items.
    qsizetype i = 0;
    for (const CommandNode& node : bar.fit()->overflow) {
        if (node.isCommand())
            EXPECT_EQ(more.value(i), actions.action(node.id));
        EXPECT_FALSE(shown(node.id));
        ++i;
    }
    EXPECT_TRUE(more.value(i)->isSeparator());
    EXPECT_EQ(more.value(i + 1), actions.action(CommandID::selectAll));

    for (const int width : {bar.minimumSurfaceWidth(), 40, 0}) {
        setWidth(width);
        EXPECT_TRUE(shown(CommandID::new_)) << width;
        EXPECT_TRUE(shown(CommandID::more)) << width;
    }
}

TEST_F(CommandBarViewTest, aSeparatorNeverShowsFirstLastOrBeforeMore)
{
    for (int width = total(true) + 20; width >= 0; width -= 7) {
        setWidth(width);
        QList<QWidget*> row;
        for (QWidget* child : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                row << child;
        std::sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        ASSERT_GE(row.size(), 2) << width;
        const auto isSeparator = [](QWidget* w) { return qobject_cast<QFrame*>(w) != nullptr; };
        EXPECT_FALSE(isSeparator(row.first())) << width;
        EXPECT_FALSE(isSeparator(row.last())) << width;
        for (qsizetype i = 1; i < row.size(); ++i)
            EXPECT_FALSE(isSeparator(row[i]) && isSeparator(row[i - 1])) << width;
        EXPECT_EQ(row.last(), bar.button(CommandID::more)) << width;
        EXPECT_FALSE(isSeparator(row[row.size() - 2])) << width;
    }
}

TEST_F(CommandBarViewTest, aResizeThatKeepsTheFitRebuildsNothing)
{
    setWidth(total(true) + 40);
    const int places = bar.placeCount();
    const int builds = bar.menuBuildCount();
    QMenu* more = bar.menu(CommandID::more);
    setWidth(total(true) + 30);
    setWidth(total(true));
    EXPECT_EQ(bar.placeCount(), places);
    EXPECT_EQ(bar.menuBuildCount(), builds);
    EXPECT_EQ(bar.menu(CommandID::more), more);
    setWidth(total(true) - 1);
    EXPECT_EQ(bar.placeCount(), places + 1);
}

TEST_F(CommandBarViewTest, anchorsAndTheMinimumWidth)
{
    setWidth(total(true));
    ASSERT_TRUE(bar.anchor(CommandID::copy).has_value());
    EXPECT_EQ(bar.anchor(CommandID::copy)->widget, bar.button(CommandID::copy));
    EXPECT_EQ(bar.anchor(CommandID::copy)->rect, bar.button(CommandID::copy)->rect());
    EXPECT_EQ(bar.anchor(CommandID::viewDetails)->widget, bar.button(CommandID::view));
    EXPECT_EQ(bar.anchor(CommandID::properties)->widget, bar.button(CommandID::more));
    EXPECT_FALSE(bar.anchor(CommandID::eject).has_value());

    setWidth(bar.minimumSurfaceWidth());
    EXPECT_EQ(bar.anchor(CommandID::share)->widget, bar.button(CommandID::more));
    const auto& m = bar.metrics();
    EXPECT_EQ(bar.minimumSurfaceWidth(),
              int(std::ceil(m.labeled.value(CommandID::new_) + m.spacing + m.labeled.value(CommandID::more) + m.insets)));
    EXPECT_EQ(bar.fit()->visible.size(), 2);
}

TEST_F(CommandBarViewTest, equalContextsAreIgnoredAndNewKeysRebuildTheMenusButNotTheButtons)
{
    CommandContext context = CommandContext::neutral(QStringLiteral("/home/usuário"));
    ASSERT_FALSE(CommandCatalog::isEnabled(CommandID::copy, context));
    bar.applyContext(context);
    EXPECT_FALSE(bar.button(CommandID::copy)->isEnabled());
    bar.button(CommandID::copy)->setEnabled(true);
    bar.applyContext(context);
    EXPECT_TRUE(bar.button(CommandID::copy)->isEnabled());

    setWidth(total(true));
    QHash<CommandID, QWidget*> buttons;
    for (const CommandID id : {CommandID::new_, CommandID::copy, CommandID::sort, CommandID::more})
        buttons.insert(id, bar.button(id));
    const int places = bar.placeCount();
    const int builds = bar.menuBuildCount();
    bar.applyKeys(actions.keys());
    EXPECT_EQ(bar.menuBuildCount(), builds);
    bar.applyKeys(CommandMenuKeys{{qv::ModifierCombo::command, qv::TwinRule::universalFive}});
    // new, sort, view and the fit's more.
    EXPECT_EQ(bar.menuBuildCount(), builds + 4);
    EXPECT_EQ(bar.placeCount(), places);
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
        EXPECT_EQ(bar.button(it.key()), it.value());
}

TEST_F(CommandBarViewTest, aButtonReportsItsCommandAndAMenuRefreshesFromTheContextWhenItOpens)
{
    QSignalSpy chosen(&bar, &CommandBarView::commandChosen);
    setWidth(total(true));
    QTest::mouseClick(bar.button(CommandID::paste), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<CommandID>(), CommandID::paste);

    CommandContext context = CommandContext::neutral(QStringLiteral("/tmp"));
    context.viewMode = qv::explorer::ViewMode::largeIcons;
    bar.applyContext(context);
    QMenu* view = bar.menu(CommandID::view);
    Q_EMIT view->aboutToShow();
    EXPECT_TRUE(actions.action(CommandID::viewLargeIcons)->isChecked());
    EXPECT_FALSE(actions.action(CommandID::viewDetails)->isChecked());
}

}  // namespace
