// The module's production callbacks against the test session: activations, running applications, raising.
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "../WindowKitX11/X11TestSupport.h"
#include "DockPreview/ModuleClock.h"
#include "DockPreview/SystemCallbacks.h"
#include "DockPreview/SystemFrontmostTracker.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKitX11/X11ActivationSource.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::dockpreview {
namespace {

using windowkit::test::TestClient;
using windowkit::test::waitUntil;

TEST(SystemMagnificationTest, Decision)
{
    struct Case {
        const char* name;
        QVariantMap preferences;
        std::optional<double> size;
    };
    const Case cases[] = {
        {"no preferences", {}, std::nullopt},
        {"magnification off", {{"magnification", false}, {"largesize", 64}}, std::nullopt},
        {"on without a size", {{"magnification", true}}, 128},
        {"on with a size", {{"magnification", true}, {"largesize", 64}}, 64},
        {"on with a size that is no number", {{"magnification", true}, {"largesize", "big"}}, 128},
        {"a size alone", {{"largesize", 64}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemCallbacks::magnification(c.preferences), c.size);
    }
    EXPECT_EQ(SystemCallbacks::magnificationCheck()(), std::nullopt);
}

TEST(SystemSchedulerTest, FiresOnceUnlessCancelled)
{
    const Scheduler schedule = SystemCallbacks::scheduler();
    QList<QString> fired;
    const Canceller cancelled = schedule(0.01, [&] { fired.append(QStringLiteral("cancelled")); });
    schedule(0.05, [&] { fired.append(QStringLiteral("later")); });
    schedule(std::numeric_limits<double>::quiet_NaN(), [&] { fired.append(QStringLiteral("nan")); });
    cancelled();
    cancelled();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.contains(QStringLiteral("later")); }, 10'000));
    EXPECT_EQ(fired, (QList<QString>{QStringLiteral("nan"), QStringLiteral("later")}));
}

TEST(SystemInstallerTest, LocalMonitorSeesTheAgentsOwnEventsAndPassesThemOn)
{
    struct Window final : QWindow {
        int presses = 0;
        void mousePressEvent(QMouseEvent* e) override
        {
            ++presses;
            e->accept();
        }
    } window;
    QList<InputEvent> seen;
    auto cancel = SystemCallbacks::installer()(MonitorScope::local, EventMask::leftMouseDown | EventMask::keyDown,
                                               [&](const InputEvent& e) { seen.append(e); });
    ASSERT_TRUE(cancel);
    const auto press = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    press({10, 20});
    press({11, 20});
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &right);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &escape);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&window, &other);
    EXPECT_EQ(window.presses, 3);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].type, InputEvent::Type::leftMouseDown);
    EXPECT_EQ(seen[0].position, QPointF(10, 20));
    EXPECT_EQ(seen[0].clickCount, 1);
    EXPECT_EQ(seen[1].clickCount, 2);
    EXPECT_EQ(seen[2].type, InputEvent::Type::keyDown);
    EXPECT_EQ(seen[2].keyCode, kEscapeKeyCode);
    (*cancel)();
    press({10, 20});
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(window.presses, 4);
}

class SystemCallbacksTest : public windowkit::test::X11Test {
protected:
    static void activate(const QString& title)
    {
        QProcess wmctrl;
        wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-a"), title});
        ASSERT_TRUE(wmctrl.waitForFinished(10'000));
        ASSERT_EQ(wmctrl.exitCode(), 0);
    }
};

TEST_F(SystemCallbacksTest, ActivationsAreRecordedInOrderAndAnsweredAtAPressTime)
{
    TestClient alpha({QStringLiteral("--class"), QStringLiteral("alpha"), QStringLiteral("--title"),
                      QStringLiteral("tracked alpha")});
    TestClient beta(
        {QStringLiteral("--class"), QStringLiteral("beta"), QStringLiteral("--title"), QStringLiteral("tracked beta")});
    ASSERT_TRUE(alpha.waitUntilManaged());
    ASSERT_TRUE(beta.waitUntilManaged());
    activate(QStringLiteral("tracked beta"));
    ASSERT_TRUE(waitUntil([] { return windowkit::test::xdotoolActiveWindow().has_value(); }));

    windowkit::X11ActivationSource source(service());
    SystemFrontmostTracker tracker(source, QStringLiteral("beta"), ModuleClock::now);
    QList<std::pair<std::optional<QString>, double>> recorded;
    QObject::connect(&tracker, &SystemFrontmostTracker::recorded, &tracker,
                     [&](const std::optional<QString>& id, double at) {
                         recorded.append({id, at});
                     });
    const double beforeAlpha = ModuleClock::now();
    activate(QStringLiteral("tracked alpha"));
    ASSERT_TRUE(waitUntil([&] { return recorded.size() >= 1; }));
    const double beforeBeta = ModuleClock::now();
    activate(QStringLiteral("tracked beta"));
    ASSERT_TRUE(waitUntil([&] { return recorded.size() >= 2; }));

    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].first, QStringLiteral("alpha"));
    EXPECT_EQ(recorded[1].first, QStringLiteral("beta"));
    const double alphaAt = recorded[0].second;
    const double betaAt = recorded[1].second;
    EXPECT_LT(beforeAlpha, alphaAt);
    EXPECT_LT(alphaAt, betaAt);
    // A press stamped before an activation finds the application that was in front before it.
    EXPECT_EQ(tracker.history().frontmost(beforeAlpha), QStringLiteral("beta"));
    EXPECT_EQ(tracker.history().frontmost(beforeBeta), QStringLiteral("alpha"));
    EXPECT_EQ(tracker.history().frontmost(ModuleClock::now()), QStringLiteral("beta"));

    // The shared tracker answers through the production callback, from what is in front now.
    const auto frontmost = SystemCallbacks::frontmost(service());
    EXPECT_EQ(frontmost(ModuleClock::now()), QStringLiteral("beta"));
    EXPECT_EQ(&SystemFrontmostTracker::shared(service()), &SystemFrontmostTracker::shared(service()));
}

TEST_F(SystemCallbacksTest, RunningCheckAndActivator)
{
    TestClient gamma({QStringLiteral("--class"), QStringLiteral("gamma"), QStringLiteral("--title"),
                      QStringLiteral("gamma"), QStringLiteral("--count"), QStringLiteral("2")});
    TestClient delta(
        {QStringLiteral("--class"), QStringLiteral("delta"), QStringLiteral("--title"), QStringLiteral("delta")});
    ASSERT_TRUE(gamma.waitUntilManaged(2));
    ASSERT_TRUE(delta.waitUntilManaged());
    const auto running = SystemCallbacks::runningCheck(service());
    EXPECT_TRUE(running(QStringLiteral("gamma")));
    EXPECT_TRUE(running(QStringLiteral("delta")));
    EXPECT_FALSE(running(QStringLiteral("epsilon")));
    EXPECT_FALSE(running(QStringLiteral("Gamma")));

    windowkit::WindowRegistry registry;
    registry.seed(service().windows(), std::nullopt, std::nullopt);
    // The first gamma window was used last.
    const auto first = std::find_if(registry.windowsByRecentUse().cbegin(), registry.windowsByRecentUse().cend(),
                                    [&](const auto& w) { return w.handle.id == gamma.windows()[0]; });
    ASSERT_NE(first, registry.windowsByRecentUse().cend());
    registry.apply(windowkit::WindowEvent(windowkit::WindowEvent::Focused{first->handle}));
    const auto activate = SystemCallbacks::activator(service(), registry);
    activate(delta.pid());
    ASSERT_TRUE(waitUntil([&] { return windowkit::test::xdotoolActiveWindow() == delta.window(); }));
    activate(gamma.pid());
    ASSERT_TRUE(waitUntil([&] { return windowkit::test::xdotoolActiveWindow() == gamma.windows()[0]; }));
    // A process without windows: nothing happens.
    activate(0x7ffffff0);
    EXPECT_EQ(windowkit::test::xdotoolActiveWindow(), gamma.windows()[0]);
}

}  // namespace
}  // namespace qv::dockpreview
