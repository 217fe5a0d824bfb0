#include <memory>

#include <QApplication>
#include <QTabBar>
#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/TabbedWindowDelegate.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv {
namespace {

using test::waitUntil;

/// Records what the windows tell their owner and refuses closes when asked to.
struct RecordingDelegate final : TabbedWindowDelegate {
    QStringList events;
    bool refuses = false;
    bool windowShouldClose(TabbedWindow* window) override
    {
        events.append(QStringLiteral("shouldClose ") + window->title());
        return !refuses;
    }
    void windowWillClose(TabbedWindow* window) override { events.append(QStringLiteral("willClose ") + window->title()); }
    void windowDidBecomeKey(TabbedWindow* window) override { events.append(QStringLiteral("key ") + window->title()); }
};

class TabbedWindowTest : public ::testing::Test {
protected:
    RecordingDelegate delegate;
    QList<QPointer<TabbedWindow>> made;

    TabbedWindowTest() { WindowFrames::setStore(std::make_shared<InMemoryStore>()); }
    ~TabbedWindowTest() override
    {
        for (const QPointer<TabbedWindow>& window : made)
            if (window) {
                window->setDelegate(nullptr);
                window->closeWindow();
            }
        QApplication::processEvents();
    }

    TabbedWindow* make(const QString& title)
    {
        auto* window = new TabbedWindow(QStringLiteral("test.tabs"));
        window->setTitle(title);
        window->setDelegate(&delegate);
        made.append(window);
        return window;
    }
};

TEST_F(TabbedWindowTest, joiningAboveATabPutsTheNewTabRightAfterItAndShowsTheTabBar)
{
    TabbedWindow* a = make(QStringLiteral("a"));
    TabbedWindow* b = make(QStringLiteral("b"));
    TabbedWindow* c = make(QStringLiteral("c"));
    a->orderFront();
    a->addTabbedWindow(b, TabbedWindow::Ordering::above);
    EXPECT_EQ(a->tabbedWindows(), (QList<TabbedWindow*>{a, b}));
    EXPECT_EQ(b->tabGroup(), a->tabGroup());
    EXPECT_TRUE(a->tabGroup()->isTabBarVisible());
    // Joining below the first tab puts the new one in front of it.
    a->addTabbedWindow(c, TabbedWindow::Ordering::below);
    EXPECT_EQ(a->tabbedWindows(), (QList<TabbedWindow*>{c, a, b}));
}

TEST_F(TabbedWindowTest, tabbingModeIsKeptAsSet)
{
    TabbedWindow* a = make(QStringLiteral("a"));
    EXPECT_EQ(a->tabbingMode(), TabbedWindow::TabbingMode::automatic);
    for (const auto mode : {TabbedWindow::TabbingMode::preferred, TabbedWindow::TabbingMode::disallowed}) {
        a->setTabbingMode(mode);
        EXPECT_EQ(a->tabbingMode(), mode);
    }
}

TEST_F(TabbedWindowTest, tabGestureClosesOneTabAndWindowGestureClosesTheGroup)
{
    TabbedWindow* a = make(QStringLiteral("a"));
    TabbedWindow* b = make(QStringLiteral("b"));
    TabbedWindow* c = make(QStringLiteral("c"));
    a->addTabbedWindow(b, TabbedWindow::Ordering::above);
    a->addTabbedWindow(c, TabbedWindow::Ordering::above);
    a->orderFront();

    b->performClose(TabbedWindow::CloseGesture::tab);
    EXPECT_EQ(a->tabbedWindows(), (QList<TabbedWindow*>{a, c}));
    EXPECT_TRUE(delegate.events.contains(QStringLiteral("willClose b")));

    // The group's own close button asks every tab with the window gesture.
    QPointer<WindowTabGroup> group = a->tabGroup();
    delegate.refuses = true;
    group->close();
    EXPECT_EQ(a->tabbedWindows().size(), 2);
    delegate.refuses = false;
    delegate.events.clear();
    group->close();
    EXPECT_TRUE(delegate.events.contains(QStringLiteral("willClose a")));
    EXPECT_TRUE(delegate.events.contains(QStringLiteral("willClose c")));
    ASSERT_TRUE(waitUntil([&] { return group.isNull(); }));
}

TEST_F(TabbedWindowTest, cascadingOffsetsFromAnotherWindowsTopLeft)
{
    TabbedWindow* a = make(QStringLiteral("a"));
    TabbedWindow* b = make(QStringLiteral("b"));
    a->setFrame(QRect(100, 120, 700, 500));
    b->setFrame(QRect(0, 0, 700, 500));
    const QPoint next = b->cascadeTopLeft(a->frame().topLeft());
    EXPECT_EQ(b->frame().topLeft(), QPoint(124, 144));
    EXPECT_EQ(next, QPoint(124, 144));
}

TEST_F(TabbedWindowTest, keyWindowAndFrontToBackOrderFollowTheWindowMadeKey)
{
    TabbedWindow* a = make(QStringLiteral("a"));
    TabbedWindow* b = make(QStringLiteral("b"));
    TabbedWindow* tab = make(QStringLiteral("tab"));
    b->addTabbedWindow(tab, TabbedWindow::Ordering::above);
    a->makeKeyAndOrderFront();
    EXPECT_EQ(TabbedWindow::keyWindow(), a);
    b->makeKeyAndOrderFront();
    EXPECT_EQ(TabbedWindow::keyWindow(), b);
    EXPECT_TRUE(delegate.events.contains(QStringLiteral("key b")));
    QList<TabbedWindow*> order = TabbedWindow::orderedWindows();
    order.removeIf([&](TabbedWindow* window) { return !made.contains(window); });
    EXPECT_EQ(order, (QList<TabbedWindow*>{b, tab, a}));

    a->orderFront();
    order = TabbedWindow::orderedWindows();
    order.removeIf([&](TabbedWindow* window) { return !made.contains(window); });
    EXPECT_EQ(order.front(), a);
}

}  // namespace
}  // namespace qv
