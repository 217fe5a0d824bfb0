#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/RibbonBodyView.h"
#include "ExplorerApp/RibbonStripButton.h"
#include "ExplorerApp/RibbonView.h"
#include "ExplorerCore/CommandCatalog.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/RibbonFlatButton.h"

namespace {

using qv::explorer::CommandCatalog;
using qv::explorer::CommandContext;
using qv::explorer::CommandID;
using qv::explorer::RibbonLayout;
using qv::explorer::RibbonTabID;
using qv::explorerapp::CommandActions;
using qv::explorerapp::CommandMenuKeys;
using qv::explorerapp::CommandSurfaceHost;
using qv::explorerapp::RibbonBodyView;
using qv::explorerapp::RibbonGroupView;
using qv::explorerapp::RibbonView;

constexpr int kRibbonBound = 5000;

CommandContext ribbonContext(bool collapsed, std::optional<QString> ejectable = std::nullopt)
{
    CommandContext context = CommandContext::neutral(QStringLiteral("/home/ana"));
    context.settings.commandSurface = qv::explorer::CommandSurface::ribbon;
    context.settings.ribbonCollapsed = collapsed;
    context.ejectableVolume = std::move(ejectable);
    return context;
}

class RibbonViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The offscreen platform only says what it cannot do for a popup (raise, grab, size hints).
        for (const QString& line : capture.messages())
            EXPECT_TRUE(line.startsWith(u"This plugin does not support")) << line.toStdString();
    }

    void show(RibbonView& ribbon)
    {
        ribbon.resize(900, ribbon.surfaceHeight());
        ribbon.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ribbon));
    }

    // A click on a tab button whose events carry the given time stamps (milliseconds). A press outside an open
    // popup goes to the popup, which closes; here the press then reaches the tab as a replayed one would. The
    // session test presses through the X server, where Qt hands the tab neither the press nor its release.
    void clickTab(RibbonView& ribbon, RibbonTabID tab, int held = 50)
    {
        QWidget* button = ribbon.tabButton(tab);
        const QPoint local = button->rect().center();
        const QPoint global = button->mapToGlobal(local);
        const quint64 pressAt = m_clock += 2000;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QMouseEvent press(QEvent::MouseButtonPress, popup->mapFromGlobal(global), global, Qt::LeftButton,
                              Qt::LeftButton, {});
            press.setTimestamp(pressAt);
            QApplication::sendEvent(popup, &press);
            QCoreApplication::processEvents();
        }
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
        press.setTimestamp(pressAt);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
        release.setTimestamp(m_clock += quint64(held));
        QApplication::sendEvent(button, &release);
        QCoreApplication::processEvents();
    }

    quint64 m_clock = 100000;
    qv::test::LogCapture capture;
    CommandActions actions;
};

TEST_F(RibbonViewTest, theStripFollowsItsGeometryAndTheDriveTabWaitsForAContext)
{
    RibbonView ribbon(actions, false);
    show(ribbon);
    EXPECT_EQ(ribbon.height(), RibbonView::kExpandedHeight);
    EXPECT_EQ(ribbon.hiddenTabs(), QSet<RibbonTabID>{RibbonTabID::drive});
    EXPECT_FALSE(ribbon.tabButton(RibbonTabID::drive)->isVisible());
    EXPECT_EQ(ribbon.selectedTab(), RibbonTabID::home);
    const auto& widths = ribbon.stripWidths();
    EXPECT_EQ(ribbon.fileButton()->geometry(), QRect(8, 2, int(widths[RibbonTabID::file]), 22));
    int x = 8 + int(widths[RibbonTabID::file]) + 4;
    for (const RibbonTabID tab : {RibbonTabID::home, RibbonTabID::share, RibbonTabID::view}) {
        EXPECT_EQ(ribbon.tabButton(tab)->geometry(), QRect(x, 2, int(widths[tab]), 22));
        x += int(widths[tab]) + 2;
    }
    EXPECT_EQ(ribbon.collapseButton()->geometry(), QRect(900 - 34, 2, 26, 22));
    EXPECT_EQ(ribbon.body(RibbonTabID::home)->geometry(), QRect(0, 26, 900, 94));
    EXPECT_TRUE(ribbon.body(RibbonTabID::home)->isVisible());
    EXPECT_FALSE(ribbon.body(RibbonTabID::view)->isVisible());
    EXPECT_TRUE(ribbon.tabButton(RibbonTabID::home)->isHighlighted());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&ribbon);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ToolBar);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());

    ribbon.applyContext(ribbonContext(false, QStringLiteral("/media/ana/PENDRIVE")));
    EXPECT_TRUE(ribbon.hiddenTabs().isEmpty());
    EXPECT_TRUE(ribbon.tabButton(RibbonTabID::drive)->isVisible());
    EXPECT_EQ(ribbon.tabButton(RibbonTabID::drive)->x(), x);

    // A window that picks a folder keeps it out whatever the volume.
    CommandContext picking = ribbonContext(false, QStringLiteral("/media/ana/PENDRIVE"));
    picking.isPickingFolder = true;
    ribbon.applyContext(picking);
    EXPECT_FALSE(ribbon.tabButton(RibbonTabID::drive)->isVisible());
}

TEST_F(RibbonViewTest, hidingTheSelectedDriveTabSelectsHomeAndClosesItsPeek)
{
    RibbonView expanded(actions, false);
    show(expanded);
    expanded.applyContext(ribbonContext(false, QStringLiteral("/media/ana/PENDRIVE")));
    QTest::mouseClick(expanded.tabButton(RibbonTabID::drive), Qt::LeftButton);
    ASSERT_EQ(expanded.selectedTab(), RibbonTabID::drive);
    EXPECT_TRUE(expanded.body(RibbonTabID::drive)->isVisible());
    expanded.applyContext(ribbonContext(false));
    EXPECT_EQ(expanded.selectedTab(), RibbonTabID::home);
    EXPECT_TRUE(expanded.body(RibbonTabID::home)->isVisible());

    RibbonView collapsed(actions, true);
    show(collapsed);
    collapsed.applyContext(ribbonContext(true, QStringLiteral("/media/ana/PENDRIVE")));
    clickTab(collapsed, RibbonTabID::drive);
    ASSERT_TRUE(collapsed.peek());
    EXPECT_EQ(collapsed.peekTab(), RibbonTabID::drive);
    EXPECT_TRUE(collapsed.tabButton(RibbonTabID::drive)->isHighlighted());
    collapsed.applyContext(ribbonContext(true));
    EXPECT_EQ(collapsed.peek(), nullptr);
    EXPECT_EQ(collapsed.selectedTab(), RibbonTabID::home);
    EXPECT_FALSE(collapsed.tabButton(RibbonTabID::drive)->isHighlighted());
}

TEST_F(RibbonViewTest, aPeekClosesOnAReclickAndOpensAgainAfterAPressHeldASecond)
{
    RibbonView ribbon(actions, true);
    show(ribbon);
    EXPECT_EQ(ribbon.height(), RibbonView::kCollapsedHeight);
    for (const RibbonBodyView* body : {ribbon.body(RibbonTabID::home), ribbon.body(RibbonTabID::view)})
        EXPECT_FALSE(body->isVisible());

    clickTab(ribbon, RibbonTabID::home);
    ASSERT_TRUE(ribbon.peek());
    EXPECT_TRUE(ribbon.peek()->isVisible());
    EXPECT_EQ(ribbon.peekTab(), RibbonTabID::home);
    // Under its tab, within the ribbon's width.
    const QRect peeked = ribbon.peek()->geometry();
    EXPECT_EQ(peeked.top(), ribbon.tabButton(RibbonTabID::home)->mapToGlobal(QPoint(0, 22)).y());
    EXPECT_GE(peeked.left(), ribbon.mapToGlobal(QPoint(0, 0)).x());
    EXPECT_LE(peeked.right(), ribbon.mapToGlobal(QPoint(ribbon.width() - 1, 0)).x());
    EXPECT_EQ(ribbon.peek()->height(), 94);
    EXPECT_LE(ribbon.peek()->width(), ribbon.width());

    // A second click on the peeked tab closes the peek and leaves it closed.
    clickTab(ribbon, RibbonTabID::home, 999);
    EXPECT_EQ(ribbon.peek(), nullptr);
    EXPECT_EQ(ribbon.dismissedTab(), std::nullopt);
    clickTab(ribbon, RibbonTabID::home);
    ASSERT_TRUE(ribbon.peek());

    // Held a second or more, the press that closed it opens it again on release.
    clickTab(ribbon, RibbonTabID::home, 1000);
    ASSERT_TRUE(ribbon.peek());
    EXPECT_EQ(ribbon.peekTab(), RibbonTabID::home);

    // Another tab replaces the peek.
    clickTab(ribbon, RibbonTabID::view);
    ASSERT_TRUE(ribbon.peek());
    EXPECT_EQ(ribbon.peekTab(), RibbonTabID::view);
    EXPECT_TRUE(ribbon.tabButton(RibbonTabID::view)->isHighlighted());
    EXPECT_FALSE(ribbon.tabButton(RibbonTabID::home)->isHighlighted());
    EXPECT_EQ(ribbon.selectedTab(), RibbonTabID::view);

    // A narrow body sits right under its tab.
    clickTab(ribbon, RibbonTabID::share);
    ASSERT_EQ(ribbon.peekTab(), RibbonTabID::share);
    EXPECT_EQ(ribbon.peek()->geometry().topLeft(), ribbon.tabButton(RibbonTabID::share)->mapToGlobal(QPoint(0, 22)));

    // A press elsewhere closes it and remembers no tab.
    const QPoint outside = ribbon.mapToGlobal(QPoint(ribbon.width() - 60, 10));
    QMouseEvent press(QEvent::MouseButtonPress, ribbon.peek()->mapFromGlobal(outside), outside, Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(ribbon.peek(), &press);
    QCoreApplication::processEvents();
    EXPECT_EQ(ribbon.peek(), nullptr);
    EXPECT_EQ(ribbon.dismissedTab(), std::nullopt);
}

TEST_F(RibbonViewTest, aCommandFromThePeekClosesItAndTheHeightChangesOnlyWithTheFlippedContext)
{
    RibbonView ribbon(actions, true);
    show(ribbon);
    const CommandContext collapsed = ribbonContext(true);
    ribbon.applyContext(collapsed);
    QSignalSpy chosen(&ribbon, &RibbonView::commandChosen);
    QSignalSpy height(&ribbon, &RibbonView::surfaceHeightChanged);

    clickTab(ribbon, RibbonTabID::view);
    ASSERT_TRUE(ribbon.peek());
    RibbonGroupView* panes = ribbon.peekBody()->groupViews().first();
    QTest::mouseClick(panes->button(CommandID::showPreviewPane), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<CommandID>(), CommandID::showPreviewPane);
    QCoreApplication::processEvents();
    EXPECT_EQ(ribbon.peek(), nullptr);

    // The collapse shortcut, typed into the peek: primary + F1 under the keys in force.
    ribbon.applyKeys(CommandMenuKeys{{qv::ModifierCombo::control, qv::TwinRule::commandEverywhere}});
    clickTab(ribbon, RibbonTabID::home);
    ASSERT_TRUE(ribbon.peek());
    QTest::keyClick(ribbon.peek(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(chosen.size(), 1);
    ASSERT_TRUE(ribbon.peek());
    QTest::keyClick(ribbon.peek(), Qt::Key_F1, Qt::ControlModifier);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1][0].value<CommandID>(), CommandID::collapseRibbon);
    QCoreApplication::processEvents();
    EXPECT_EQ(ribbon.peek(), nullptr);
    EXPECT_TRUE(ribbon.isCollapsed());
    EXPECT_EQ(height.size(), 0);

    ribbon.applyContext(ribbonContext(false));
    EXPECT_FALSE(ribbon.isCollapsed());
    EXPECT_EQ(height.size(), 1);
    EXPECT_EQ(ribbon.surfaceHeight(), RibbonView::kExpandedHeight);
    EXPECT_EQ(ribbon.height(), RibbonView::kExpandedHeight);
    EXPECT_TRUE(ribbon.body(RibbonTabID::home)->isVisible());
    ribbon.applyContext(ribbonContext(false));
    EXPECT_EQ(height.size(), 1);

    // The collapse button sends the command and changes nothing by itself.
    QTest::mouseClick(ribbon.collapseButton(), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen[2][0].value<CommandID>(), CommandID::collapseRibbon);
    EXPECT_FALSE(ribbon.isCollapsed());
    EXPECT_EQ(qv::rerurToolTip(ribbon.collapseButton()),
              ribbon.collapseButton()->accessibleName() + QStringLiteral(" (⌃F1)"));
}

TEST_F(RibbonViewTest, equalContextsAreIgnoredAndNewKeysRebuildTheMenusButNotTheBodies)
{
    RibbonView ribbon(actions, false);
    show(ribbon);
    CommandContext context = ribbonContext(false);
    ASSERT_FALSE(CommandCatalog::isEnabled(CommandID::copy, context));
    ribbon.applyContext(context);
    qv::ui::RibbonFlatButton* copy = ribbon.body(RibbonTabID::home)->groupViews().first()->button(CommandID::copy);
    EXPECT_FALSE(copy->isEnabled());
    copy->setEnabled(true);
    ribbon.applyContext(context);
    EXPECT_TRUE(copy->isEnabled());

    QHash<RibbonTabID, RibbonBodyView*> bodies;
    for (const RibbonTabID tab : {RibbonTabID::home, RibbonTabID::share, RibbonTabID::view, RibbonTabID::drive})
        bodies.insert(tab, ribbon.body(tab));
    const int rebuilds = ribbon.rebuildCount();
    QMenu* file = ribbon.fileMenu();
    RibbonGroupView* clipboard = ribbon.body(RibbonTabID::home)->groupViews().first();
    const int builds = clipboard->menuBuildCount();
    ribbon.applyKeys(ribbon.keys());
    EXPECT_EQ(ribbon.fileMenu(), file);
    ribbon.applyKeys(CommandMenuKeys{{qv::ModifierCombo::command, qv::TwinRule::universalFive}});
    EXPECT_NE(ribbon.fileMenu(), file);
    EXPECT_GT(clipboard->menuBuildCount(), builds);
    EXPECT_EQ(ribbon.rebuildCount(), rebuilds);
    for (auto it = bodies.cbegin(); it != bodies.cend(); ++it)
        EXPECT_EQ(ribbon.body(it.key()), it.value());
    EXPECT_EQ(qv::rerurToolTip(ribbon.collapseButton()),
              ribbon.collapseButton()->accessibleName() + QStringLiteral(" (⌘F1)"));

    // A language change makes the bodies anew.
    ribbon.applyLanguage();
    EXPECT_EQ(ribbon.rebuildCount(), rebuilds + 1);
    EXPECT_NE(ribbon.body(RibbonTabID::home), bodies.value(RibbonTabID::home));
    EXPECT_FALSE(ribbon.body(RibbonTabID::home)->groupViews().first()->button(CommandID::copy)->isEnabled());
}

TEST_F(RibbonViewTest, theMinimumWidthCountsTheHiddenDriveBody)
{
    RibbonView ribbon(actions, false);
    show(ribbon);
    ASSERT_TRUE(ribbon.hiddenTabs().contains(RibbonTabID::drive));
    double widest = ribbon.stripWidth();
    for (const RibbonTabID tab : {RibbonTabID::home, RibbonTabID::share, RibbonTabID::view, RibbonTabID::drive}) {
        const RibbonBodyView* body = ribbon.body(tab);
        ASSERT_NE(body, nullptr);
        widest = std::max(widest, RibbonLayout::minimumWidth(body->groups(), body->metrics()));
    }
    EXPECT_EQ(ribbon.minimumSurfaceWidth(), int(std::ceil(widest)));
    EXPECT_GT(RibbonLayout::minimumWidth(ribbon.body(RibbonTabID::drive)->groups(),
                                         ribbon.body(RibbonTabID::drive)->metrics()),
              0);
    // The strip: every shown tab's width and 2, then 16 + 26 + 8.
    const auto& w = ribbon.stripWidths();
    EXPECT_EQ(ribbon.stripWidth(), w[RibbonTabID::file] + w[RibbonTabID::home] + w[RibbonTabID::share]
                                       + w[RibbonTabID::view] + 4 * 2 + 16 + 26 + 8);
}

TEST_F(RibbonViewTest, recentsAreListedWhenTheFileMenuOpensAndAnEmptyListDisablesThem)
{
    RibbonView ribbon(actions, false);
    show(ribbon);
    QMenu* file = ribbon.fileMenu();
    ASSERT_NE(file, nullptr);
    ASSERT_NE(ribbon.recentsMenu(), nullptr);
    EXPECT_EQ(file->actions().first(), actions.action(CommandID::newWindow));
    EXPECT_FALSE(file->actions().contains(actions.action(CommandID::recents)));
    Q_EMIT file->aboutToShow();
    EXPECT_FALSE(ribbon.recentsMenu()->menuAction()->isEnabled());
    EXPECT_TRUE(ribbon.recentsMenu()->actions().isEmpty());

    // Names as the disk has them: accents, a byte that is not UTF-8 and a line feed.
    const QString odd = qv::FileNameCodec::decode(QByteArray("/home/ana/Relat\xC3\xB3rios/\xFF"
                                                             "bin\nlinha"));
    QList<RibbonView::RecentFolder> folders{{QStringLiteral("Relatórios"), QStringLiteral("/home/ana/Relatórios")},
                                            {QStringLiteral("linha"), odd}};
    int asked = 0;
    ribbon.setWindowSources({[&] {
                                 ++asked;
                                 return folders;
                             },
                             {}});
    Q_EMIT file->aboutToShow();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(ribbon.recentsMenu()->menuAction()->isEnabled());
    const QList<QAction*> items = ribbon.recentsMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Relatórios"));
    QSignalSpy opened(&ribbon, &RibbonView::openFolder);
    items[1]->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), odd);
    EXPECT_EQ(qv::FileNameCodec::encode(opened[0][0].toString()), QByteArray("/home/ana/Relat\xC3\xB3rios/\xFF"
                                                                             "bin\nlinha"));

    folders.clear();
    Q_EMIT file->aboutToShow();
    EXPECT_FALSE(ribbon.recentsMenu()->menuAction()->isEnabled());
    EXPECT_TRUE(ribbon.recentsMenu()->actions().isEmpty());
}

TEST_F(RibbonViewTest, anchorsFollowTheSelectedTabThePeekAndHiddenButtons)
{
    RibbonView ribbon(actions, true);
    show(ribbon);
    EXPECT_FALSE(ribbon.anchor(CommandID::copy).has_value());

    clickTab(ribbon, RibbonTabID::home);
    ASSERT_TRUE(ribbon.peek());
    const auto peeked = ribbon.anchor(CommandID::copy);
    ASSERT_TRUE(peeked.has_value());
    EXPECT_EQ(peeked->widget, ribbon.peekBody()->groupViews().first()->button(CommandID::copy));
    EXPECT_EQ(peeked->rect, peeked->widget->rect());
    EXPECT_FALSE(ribbon.anchor(CommandID::showHidden).has_value());
    ribbon.peek()->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(ribbon.peek(), nullptr);
    EXPECT_FALSE(ribbon.anchor(CommandID::copy).has_value());

    ribbon.applyContext(ribbonContext(false));
    RibbonGroupView* clipboard = ribbon.body(RibbonTabID::home)->groupViews().first();
    ASSERT_TRUE(ribbon.anchor(CommandID::removeFavorite).has_value());
    EXPECT_EQ(ribbon.anchor(CommandID::removeFavorite)->widget, clipboard->button(CommandID::addFavorite));
    clipboard->button(CommandID::copy)->hide();
    EXPECT_FALSE(ribbon.anchor(CommandID::copy).has_value());
}

TEST_F(RibbonViewTest, theHostFollowsTheRibbonsHeight)
{
    auto* ribbon = new RibbonView(actions, false);
    CommandSurfaceHost host(ribbon);
    QSignalSpy changed(&host, &CommandSurfaceHost::accessoryHeightChanged);
    host.setContext(ribbonContext(true));
    EXPECT_EQ(host.accessoryHeight(), RibbonView::kCollapsedHeight);
    EXPECT_EQ(changed.size(), 1);
    host.setContext(ribbonContext(false));
    EXPECT_EQ(host.accessoryHeight(), RibbonView::kExpandedHeight);
    EXPECT_EQ(changed.size(), 2);
}

}  // namespace
