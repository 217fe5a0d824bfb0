#include <algorithm>
#include <cmath>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/RibbonBodyView.h"
#include "ExplorerApp/RibbonGroupView.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleUI/SymbolImages.h"

namespace {

using qv::explorer::CommandCatalog;
using qv::explorer::CommandContext;
using qv::explorer::CommandID;
using qv::explorer::CommandNode;
using qv::explorer::RibbonButtonSize;
using qv::explorer::RibbonGroup;
using qv::explorer::RibbonGroupID;
using qv::explorer::RibbonLayout;
using qv::explorer::RibbonTabID;
using qv::explorerapp::CommandActions;
using qv::explorerapp::CommandMenuKeys;
using qv::explorerapp::RibbonBodyView;
using qv::explorerapp::RibbonGroupView;
using qv::ui::RibbonFlatButton;

QList<RibbonGroup> ribbonGroupsOf(RibbonTabID tab)
{
    for (const auto& t : CommandCatalog::ribbon(CommandContext::neutral(QStringLiteral("/"))))
        if (t.id == tab)
            return t.body.groups;
    return {};
}

QList<bool> ribbonCollapsedFlags(const RibbonBodyView& body)
{
    QList<bool> flags;
    for (const RibbonGroupView* view : body.groupViews())
        flags << view->isCollapsed();
    return flags;
}

class RibbonBodyViewTest : public ::testing::Test {
protected:
    RibbonBodyView* makeBody(RibbonTabID tab)
    {
        auto* body = new RibbonBodyView(ribbonGroupsOf(tab), actions, actions.keys(), &host);
        host.show();
        body->show();
        return body;
    }

    void setWidth(RibbonBodyView* body, int width)
    {
        body->resize(width, RibbonBodyView::kHeight);
        QCoreApplication::processEvents();
    }

    // What the body shows matches the model's fit and slots at its width: group frames, visible parts and lines.
    void expectPlaced(const RibbonBodyView& body)
    {
        const auto fit = RibbonLayout::fit(body.groups(), body.width(), body.metrics());
        ASSERT_EQ(body.presentations(), fit);
        const auto slots = RibbonLayout::arrange(fit, body.metrics());
        for (qsizetype i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE(i);
            const RibbonGroupView* view = body.groupViews()[i];
            const bool collapsed = slots[i].presentation.isCollapsed;
            EXPECT_EQ(view->geometry(), QRect(int(slots[i].x), 0, int(slots[i].width), 94));
            EXPECT_EQ(view->isCollapsed(), collapsed);
            EXPECT_EQ(view->content()->isHidden(), collapsed);
            EXPECT_EQ(view->collapsedButton()->isHidden(), !collapsed);
            EXPECT_EQ(view->titleLabel()->isHidden(), collapsed || !view->group().showsTitle);
            if (i + 1 < slots.size()) {
                const QFrame* line = body.separators()[i];
                EXPECT_TRUE(line->isVisible());
                EXPECT_EQ(line->geometry(), QRect(int(std::round(slots[i].x + slots[i].width + 5.5)), 8, 1, 78));
            }
        }
    }

    QWidget host;
    CommandActions actions;
};

TEST_F(RibbonBodyViewTest, groupsCollapseFromTheRightOneAtATimeAndComeBackFromTheLeft)
{
    RibbonBodyView* body = makeBody(RibbonTabID::home);
    const auto& m = body->metrics();
    ASSERT_EQ(m.gap, 12);
    ASSERT_EQ(m.insets, 16);
    const int full = int(std::ceil(RibbonLayout::width(RibbonLayout::fit(body->groups(), 1e6, m), m)));
    const int narrowest = int(std::ceil(RibbonLayout::minimumWidth(body->groups(), m)));
    ASSERT_GT(full, narrowest);

    // Narrowing pixel by pixel: the collapsed groups are always a run at the right end, and it grows by one.
    QList<QList<bool>> seen;
    for (int width = full + 10; width >= narrowest - 10; --width) {
        setWidth(body, width);
        const QList<bool> flags = ribbonCollapsedFlags(*body);
        const auto firstCollapsed = std::find(flags.cbegin(), flags.cend(), true);
        EXPECT_TRUE(std::all_of(firstCollapsed, flags.cend(), [](bool b) { return b; })) << width;
        if (seen.isEmpty() || seen.last() != flags) {
            if (!seen.isEmpty()) {
                EXPECT_EQ(flags.count(true), seen.last().count(true) + 1) << width;
            }
            seen << flags;
            expectPlaced(*body);
        }
    }
    ASSERT_EQ(seen.size(), body->groups().size() + 1);
    EXPECT_EQ(seen.first().count(true), 0);
    EXPECT_EQ(seen.last().count(true), body->groups().size());

    // Widening goes back through the same states: the leftmost collapsed group opens first.
    QList<QList<bool>> back;
    for (int width = narrowest - 10; width <= full + 10; ++width) {
        setWidth(body, width);
        if (back.isEmpty() || back.last() != ribbonCollapsedFlags(*body))
            back << ribbonCollapsedFlags(*body);
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, seen);
}

TEST_F(RibbonBodyViewTest, aResizeThatKeepsTheFitPlacesNothing)
{
    RibbonBodyView* body = makeBody(RibbonTabID::view);
    const auto& m = body->metrics();
    const int full = int(std::ceil(RibbonLayout::width(RibbonLayout::fit(body->groups(), 1e6, m), m)));
    setWidth(body, full + 50);
    const int places = body->placeCount();
    setWidth(body, full + 20);
    setWidth(body, full);
    EXPECT_EQ(body->placeCount(), places);
    setWidth(body, full - 1);
    EXPECT_EQ(body->placeCount(), places + 1);
    expectPlaced(*body);
}

TEST_F(RibbonBodyViewTest, smallButtonsStackThreeToAColumn)
{
    // Seven small commands in one block: columns of three, three and one.
    QList<CommandNode> nodes;
    for (const CommandID id :
         {CommandID::viewExtraLargeIcons, CommandID::viewLargeIcons, CommandID::viewMediumIcons,
          CommandID::viewSmallIcons, CommandID::viewList, CommandID::viewDetails, CommandID::viewTiles})
        nodes << CommandNode::command(id);
    RibbonGroupView group(RibbonGroup{RibbonGroupID::layout, nodes, RibbonButtonSize::small, true}, actions,
                          actions.keys());
    QList<int> columns;
    QMap<int, QList<int>> tops;
    for (const CommandNode& node : nodes) {
        RibbonFlatButton* button = group.button(node.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->layout(), RibbonFlatButton::Layout::compact);
        EXPECT_EQ(button->height(), 22);
        EXPECT_EQ(button->iconSize(), QSize(16, 16));
        tops[button->x()] << button->y();
    }
    ASSERT_EQ(tops.size(), 3);
    // Top edges 4, 27 and 50: the rows at 68, 45 and 22 counted from the bottom of a 94-high group.
    EXPECT_EQ(tops.values()[0], (QList<int>{4, 27, 50}));
    EXPECT_EQ(tops.values()[1], (QList<int>{4, 27, 50}));
    EXPECT_EQ(tops.values()[2], (QList<int>{4}));
    // Columns 2 apart, each as wide as its widest button.
    const QList<int> xs = tops.keys();
    for (qsizetype c = 0; c + 1 < xs.size(); ++c) {
        int widest = 0;
        for (const CommandNode& node : nodes)
            if (group.button(node.id)->x() == xs[c])
                widest = std::max(widest, group.button(node.id)->sizeHint().width());
        EXPECT_EQ(xs[c + 1], xs[c] + widest + 2);
    }
    EXPECT_GE(group.expandedWidth(), group.content()->width() + 12);
}

TEST_F(RibbonBodyViewTest, theFavouriteSlotFlipsWithoutChangingItsWidth)
{
    RibbonGroupView group(ribbonGroupsOf(RibbonTabID::home).first(), actions, actions.keys());
    RibbonFlatButton* slot = group.button(CommandID::addFavorite);
    ASSERT_NE(slot, nullptr);
    const QRect frame = slot->geometry();
    const double expanded = group.expandedWidth();
    EXPECT_GE(frame.width(), slot->sizeHint().width());

    CommandContext context = CommandContext::neutral(QStringLiteral("/home/ana/Documentos"));
    for (const bool favourite : {true, false, true}) {
        SCOPED_TRACE(favourite);
        context.isFavorite = favourite;
        group.applyContext(context);
        const CommandID shown = favourite ? CommandID::removeFavorite : CommandID::addFavorite;
        EXPECT_EQ(slot->objectName(), qv::rawString(shown));
        EXPECT_EQ(slot->text(), actions.action(shown)->text());
        EXPECT_EQ(slot->isEnabled(), CommandCatalog::isEnabled(shown, context));
        EXPECT_GE(frame.width(), slot->sizeHint().width());
        EXPECT_EQ(slot->geometry(), frame);
        EXPECT_EQ(group.expandedWidth(), expanded);
        EXPECT_EQ(group.host(CommandID::removeFavorite), slot);
        EXPECT_EQ(group.host(CommandID::addFavorite), slot);
    }

    // A press reports the command it shows; the collapsed menu swaps the window's items to match.
    QSignalSpy chosen(&group, &RibbonGroupView::commandChosen);
    slot->setEnabled(true);
    slot->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<CommandID>(), CommandID::removeFavorite);
    QMenu* menu = group.collapsedMenu();
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(menu->actions().contains(actions.action(CommandID::removeFavorite)));
    EXPECT_FALSE(menu->actions().contains(actions.action(CommandID::addFavorite)));
    // The window's own actions keep their commands.
    EXPECT_EQ(actions.action(CommandID::addFavorite)->data().value<CommandID>(), CommandID::addFavorite);
}

TEST_F(RibbonBodyViewTest, aClickedToggleShowsTheStoredStateUntilTheNextContext)
{
    RibbonGroupView group(ribbonGroupsOf(RibbonTabID::view)[3], actions, actions.keys());
    ASSERT_EQ(group.group().id, RibbonGroupID::showHide);
    RibbonFlatButton* hidden = group.button(CommandID::showHidden);
    ASSERT_NE(hidden, nullptr);
    ASSERT_TRUE(hidden->isCheckable());
    CommandContext context = CommandContext::neutral(QStringLiteral("/tmp"));
    context.settings.filter.showsHidden = false;
    group.applyContext(context);
    ASSERT_FALSE(hidden->isOn());

    QSignalSpy chosen(&group, &RibbonGroupView::commandChosen);
    QTest::mouseClick(hidden, Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<CommandID>(), CommandID::showHidden);
    EXPECT_FALSE(hidden->isOn());

    context.settings.filter.showsHidden = true;
    group.applyContext(context);
    EXPECT_TRUE(hidden->isOn());
    QTest::mouseClick(hidden, Qt::LeftButton);
    EXPECT_TRUE(hidden->isOn());
}

TEST_F(RibbonBodyViewTest, aGroupWithoutCommandsHasNoContentAndTheGridSymbol)
{
    RibbonGroupView group(RibbonGroup{RibbonGroupID::options,
                                      {CommandNode::separator(), CommandNode::separator()},
                                      RibbonButtonSize::large,
                                      true},
                          actions, actions.keys());
    EXPECT_EQ(group.content()->width(), 0);
    const QImage shown = group.collapsedButton()->icon().pixmap(24).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, qv::ui::SymbolImages::icon(QStringLiteral("square.grid.2x2")).pixmap(24).toImage());
    EXPECT_EQ(group.collapsedWidth(), group.collapsedButton()->width() + 12);

    // A group's collapsed button shows its first command's symbol otherwise, menu children first.
    RibbonGroupView organize(ribbonGroupsOf(RibbonTabID::home)[1], actions, actions.keys());
    EXPECT_EQ(
        organize.collapsedButton()->icon().pixmap(24).toImage(),
        qv::ui::SymbolImages::icon(CommandCatalog::descriptor(CommandID::moveTo).symbolName).pixmap(24).toImage());
}

TEST_F(RibbonBodyViewTest, aSingleGroupBodyHasNoSeparator)
{
    for (const RibbonTabID tab : {RibbonTabID::share, RibbonTabID::drive}) {
        SCOPED_TRACE(qv::rawString(tab).toStdString());
        RibbonBodyView* body = makeBody(tab);
        setWidth(body, 600);
        EXPECT_TRUE(body->separators().isEmpty());
        EXPECT_TRUE(body->findChildren<QFrame*>(Qt::FindDirectChildrenOnly).isEmpty());
    }
    RibbonBodyView* home = makeBody(RibbonTabID::home);
    EXPECT_EQ(home->separators().size(), home->groups().size() - 1);
}

TEST_F(RibbonBodyViewTest, hostsAndMenusOfACollapsedGroupAndNewKeys)
{
    RibbonBodyView* body = makeBody(RibbonTabID::home);
    setWidth(body, 2000);
    RibbonGroupView* newGroup = body->groupViews()[2];
    ASSERT_EQ(newGroup->group().id, RibbonGroupID::new_);
    // A command of a head's submenu is hosted by its head while expanded, by the collapsed button otherwise.
    EXPECT_EQ(newGroup->host(CommandID::newTextDocument), newGroup->button(CommandID::new_));
    EXPECT_EQ(newGroup->host(CommandID::copy), nullptr);
    setWidth(body, 0);
    EXPECT_EQ(newGroup->host(CommandID::newTextDocument), newGroup->collapsedButton());
    EXPECT_EQ(newGroup->host(CommandID::new_), newGroup->collapsedButton());

    QMenu* head = newGroup->menu(CommandID::new_);
    QMenu* collapsed = newGroup->collapsedMenu();
    const int builds = newGroup->menuBuildCount();
    RibbonFlatButton* button = newGroup->button(CommandID::newFolder);
    newGroup->applyKeys(actions.keys());
    EXPECT_EQ(newGroup->menuBuildCount(), builds);
    newGroup->applyKeys(CommandMenuKeys{{qv::ModifierCombo::command, qv::TwinRule::universalFive}});
    EXPECT_EQ(newGroup->menuBuildCount(), builds + 2);
    EXPECT_NE(newGroup->menu(CommandID::new_), head);
    EXPECT_NE(newGroup->collapsedMenu(), collapsed);
    EXPECT_EQ(newGroup->button(CommandID::newFolder), button);
}

}  // namespace
