// The ribbon as a user meets it: pointer presses through the test session's X server with xdotool, so that the
// peek's popup grab and the press it replays behave as they do for a user; screenshots of both states.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/DisplayTools.h"
#include "Common/SessionDisplay.h"
#include "Common/TestPaths.h"
#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/RibbonStripButton.h"
#include "ExplorerApp/RibbonView.h"
#include "ExplorerCore/CommandContext.h"

namespace {

using qv::explorer::CommandContext;
using qv::explorer::RibbonTabID;
using qv::explorerapp::CommandActions;
using qv::explorerapp::RibbonView;

constexpr int kRibbonSessionBound = 5000;

CommandContext ribbonSessionContext(bool collapsed)
{
    CommandContext context = CommandContext::neutral(QStringLiteral("/home/ana"));
    context.settings.commandSurface = qv::explorer::CommandSurface::ribbon;
    context.settings.ribbonCollapsed = collapsed;
    return context;
}

class RibbonSessionTest : public ::testing::Test {
protected:
    void SetUp() override { QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay()); }

    void showAndActivate(RibbonView& ribbon)
    {
        ribbon.resize(1000, ribbon.surfaceHeight());
        ribbon.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ribbon));
        ASSERT_TRUE(qv::test::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(ribbon.winId())}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &ribbon; }, kRibbonSessionBound));
    }

    void pointAt(QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        ASSERT_TRUE(qv::test::xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())}));
    }

    void press() { ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")})); }
    void release() { ASSERT_TRUE(qv::test::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")})); }

    void save(QWidget& widget, const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage shot = widget.screen()->grabWindow(widget.winId()).toImage();
        ASSERT_FALSE(shot.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y));
        EXPECT_GE(colours.size(), 3) << "drawn controls, not one flat colour";
        const QString artifacts = qv::test::buildPath(u"test-artifacts");
        ASSERT_TRUE(QDir().mkpath(artifacts));
        EXPECT_TRUE(shot.save(artifacts + u'/' + name));
    }

    CommandActions actions;
};

TEST_F(RibbonSessionTest, aPeekClosesOnAReclickAndOpensAgainAfterAHeldPress)
{
    RibbonView ribbon(actions, true);
    ribbon.applyContext(ribbonSessionContext(true));
    showAndActivate(ribbon);
    auto* home = qobject_cast<QAbstractButton*>(ribbon.tabButton(RibbonTabID::home));
    auto* view = qobject_cast<QAbstractButton*>(ribbon.tabButton(RibbonTabID::view));

    pointAt(home);
    press();
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon.peek() && ribbon.peek()->isVisible(); }, kRibbonSessionBound));
    EXPECT_EQ(ribbon.peekTab(), RibbonTabID::home);
    save(*ribbon.peek(), QStringLiteral("explorer-ribbon-peek.png"));

    // The press on the peeked tab closes the popup (a quick one comes as a double click); the click it makes
    // does not open the peek again. Each step waits for its own events.
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ribbon.peek() && ribbon.dismissedTab(); }, kRibbonSessionBound));
    EXPECT_EQ(ribbon.dismissedTab(), RibbonTabID::home);
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home->isDown() && !ribbon.dismissedTab(); }, kRibbonSessionBound));
    QCoreApplication::processEvents();
    EXPECT_EQ(ribbon.peek(), nullptr);

    press();
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon.peek() != nullptr; }, kRibbonSessionBound));

    // Held past a second on the server's clock, the same press opens the peek again on release.
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ribbon.peek() && ribbon.dismissedTab(); }, kRibbonSessionBound));
    ASSERT_TRUE(qv::test::xdotool(
        {QStringLiteral("sleep"), QStringLiteral("1.3"), QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon.peek() != nullptr; }, kRibbonSessionBound));
    EXPECT_EQ(ribbon.peekTab(), RibbonTabID::home);
    EXPECT_EQ(ribbon.dismissedTab(), std::nullopt);

    // A press on another tab replaces the peek with that tab's.
    pointAt(view);
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ribbon.peek(); }, kRibbonSessionBound));
    EXPECT_EQ(ribbon.dismissedTab(), std::nullopt);
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon.peekTab() == RibbonTabID::view; }, kRibbonSessionBound));
    ribbon.peek()->hide();
}

TEST_F(RibbonSessionTest, theExpandedAndTheCollapsedRibbonOnScreen)
{
    RibbonView expanded(actions, false);
    expanded.applyContext(ribbonSessionContext(false));
    showAndActivate(expanded);
    ASSERT_EQ(expanded.height(), RibbonView::kExpandedHeight);
    save(expanded, QStringLiteral("explorer-ribbon-expanded.png"));

    RibbonView collapsed(actions, true);
    collapsed.applyContext(ribbonSessionContext(true));
    showAndActivate(collapsed);
    ASSERT_EQ(collapsed.height(), RibbonView::kCollapsedHeight);
    save(collapsed, QStringLiteral("explorer-ribbon-collapsed.png"));
}

}  // namespace
