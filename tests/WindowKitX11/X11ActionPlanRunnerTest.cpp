#include <gtest/gtest.h>

#include "WindowKitX11/X11ActionPlanRunner.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

namespace {

using Action = WindowActionPlan::Action;
using Ending = X11ActionPlanRunner::Ending;

}  // namespace

class X11ActionPlanRunnerTest : public X11Test {
protected:
    struct Ended {
        WindowHandle window;
        Action action;
        Ending ending;
    };

    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        watch(service().planRunner());
        // The service's bounds (1.5 s a wait) are a user's patience; a loaded machine takes longer to pass a request
        // through the window manager. Plans that must see their conditions run here, where only the condition ends
        // a wait; CloseThatTheClientIgnoresRunsOutOfTime checks the bounds themselves.
        const std::chrono::milliseconds patience = std::chrono::seconds(30);
        patient = std::make_unique<X11ActionPlanRunner>(
            service(), X11ActionPlanRunner::Timing{std::chrono::milliseconds(20), patience, patience, patience,
                                                   std::chrono::milliseconds(0)});
        watch(*patient);
    }

    void TearDown() override
    {
        patient.reset();
        X11Test::TearDown();
    }

    void watch(X11ActionPlanRunner& runner)
    {
        QObject::connect(&runner, &X11ActionPlanRunner::planEnded, &runner,
                         [this](const WindowHandle& window, Action action, Ending ending) {
                             m_ended.append({window, action, ending});
                         });
    }

    /// How the plan for `action` on `window` ended; absent when it did not within the bound.
    std::optional<Ending> ending(const WindowHandle& window, Action action)
    {
        std::optional<Ending> result;
        waitUntil([&] {
            for (qsizetype i = 0; i < m_ended.size(); ++i) {
                if (m_ended[i].window == window && m_ended[i].action == action) {
                    result = m_ended.takeAt(i).ending;
                    return true;
                }
            }
            return false;
        });
        return result;
    }

    WindowHandle handleOf(const TestClient& client)
    {
        const auto info = find(service().windows(), client.window());
        return info ? info->handle : WindowHandle();
    }

    QList<Ended> m_ended;
    std::unique_ptr<X11ActionPlanRunner> patient;
};

TEST_F(X11ActionPlanRunnerTest, MinimizeEndsWithTheWindowMinimised)
{
    TestClient client({"--title", "Shrinking", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);

    patient->perform(Action::minimize, handle);
    EXPECT_EQ(ending(handle, Action::minimize), Ending::conditionMet);
    EXPECT_TRUE(find(service().windows(), client.window())->isMinimized);

    // Minimising a minimised window sends the request again and finds the state at once.
    patient->perform(Action::minimize, handle);
    EXPECT_EQ(ending(handle, Action::minimize), Ending::conditionMet);
}

TEST_F(X11ActionPlanRunnerTest, CloseAsksTheClientAndEndsWithTheWindowGone)
{
    TestClient client({"--title", "Closing", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);

    patient->perform(Action::close, handle);
    EXPECT_EQ(ending(handle, Action::close), Ending::conditionMet);
    // The window goes once the client has answered; its line about the request may still be on its way.
    EXPECT_TRUE(client.waitForLine(QStringLiteral("delete-window 0x%1").arg(client.window(), 0, 16)));
    EXPECT_TRUE(client.waitForExit());
    EXPECT_FALSE(client.wasKilledBySignal());
}

TEST_F(X11ActionPlanRunnerTest, CloseOfAMinimisedWindowRestoresItFirst)
{
    TestClient client({"--title", "Closing", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);
    patient->perform(Action::minimize, handle);
    ASSERT_EQ(ending(handle, Action::minimize), Ending::conditionMet);

    patient->perform(Action::close, handle);
    EXPECT_EQ(ending(handle, Action::close), Ending::conditionMet);
    EXPECT_TRUE(client.waitForExit());
}

TEST_F(X11ActionPlanRunnerTest, CloseThatTheClientIgnoresRunsOutOfTime)
{
    TestClient client({"--title", "Stubborn", "--ignore-close", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    X11ActionPlanRunner runner(service(), {std::chrono::milliseconds(20), std::chrono::milliseconds(300),
                                           std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                           std::chrono::milliseconds(0)});
    watch(runner);
    const WindowHandle handle = handleOf(client);

    runner.perform(Action::close, handle);
    EXPECT_EQ(ending(handle, Action::close), Ending::timedOut);
    EXPECT_TRUE(client.waitForLine(QStringLiteral("delete-window 0x%1").arg(client.window(), 0, 16)));
    EXPECT_TRUE(find(service().windows(), client.window()));
}

TEST_F(X11ActionPlanRunnerTest, WindowWithoutTheDeleteProtocolIsNeverClosed)
{
    TestClient client({"--title", "Old", "--no-delete", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);

    service().close(handle);
    EXPECT_EQ(ending(handle, Action::close), Ending::refused);
    // The window manager would have killed the client; it is still there.
    EXPECT_TRUE(client.isRunning());
    EXPECT_TRUE(find(service().windows(), client.window()));
}

TEST_F(X11ActionPlanRunnerTest, FullScreenIsEnteredAndLeftThroughItsState)
{
    TestClient client({"--title", "Wide", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);

    patient->perform(Action::maximize, handle);
    EXPECT_EQ(ending(handle, Action::maximize), Ending::conditionMet);
    EXPECT_TRUE(service().isFullScreen(handle));
    // The plan ends on the state; the frame the window manager gives the window may be heard a moment later.
    EXPECT_TRUE(waitUntil([&] { return service().frame(handle) == QRectF(0, 0, 1440, 900); }));

    // Already in full screen: the empty plan.
    patient->perform(Action::maximize, handle);
    EXPECT_EQ(ending(handle, Action::maximize), Ending::nothingToDo);

    // Minimising leaves full screen first, and waits for that through the state, not the time-out.
    patient->perform(Action::minimize, handle);
    EXPECT_EQ(ending(handle, Action::minimize), Ending::conditionMet);
    EXPECT_FALSE(service().isFullScreen(handle));
    EXPECT_TRUE(find(service().windows(), client.window())->isMinimized);
}

TEST_F(X11ActionPlanRunnerTest, FillOfAFullScreenWindowTakesTheUsableArea)
{
    TestClient client({"--title", "Filling", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle handle = handleOf(client);
    service().setFullScreen(true, handle);
    ASSERT_TRUE(waitUntil([&] { return service().isFullScreen(handle); }));

    patient->perform(Action::fill, handle);
    EXPECT_EQ(ending(handle, Action::fill), Ending::conditionMet);
    EXPECT_FALSE(service().isFullScreen(handle));
    EXPECT_EQ(service().frame(handle), QRectF(0, 25, 1440, 875));
    EXPECT_TRUE(WindowActionPlan::fillsUsableArea(service().frame(handle), service().usableFrame(handle)));
}

TEST_F(X11ActionPlanRunnerTest, HandleWithoutElementDoesNothing)
{
    TestClient client({"--title", "Untouched", "--geometry", "300x200+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const WindowHandle listOnly(client.window(), client.pid());

    service().close(listOnly);
    EXPECT_EQ(ending(listOnly, Action::close), Ending::noWindow);
    EXPECT_FALSE(client.hasLine(QStringLiteral("delete-window 0x%1").arg(client.window(), 0, 16)));
}

}  // namespace qv::windowkit::test
