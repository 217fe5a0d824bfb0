#include <array>
#include <chrono>

#include <QMap>

#include <gtest/gtest.h>

#include "RecordingDoubles.h"
#include "WindowKit/FakeWindowObserver.h"
#include "WindowKit/FakeWindowService.h"
#include "WindowKit/ManualDelayScheduler.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowRegistryFeeder.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

using namespace std::chrono_literals;

class WindowRegistryFeederTest : public ::testing::Test {
protected:
    ManualDelayScheduler scheduler;
    FakeWindowService fake;
    test::RecordingWindowService service{fake};
    FakeWindowObserver observer;
    WindowEventHub hub{observer};
    WindowRegistry registry;
    test::RecordingThumbnails thumbnails;
    QSet<qint32> hidden;
    QMap<int, WindowRegistryFeeder::ActivationHandler> activationHandlers;
    int nextActivationID = 0;
    WindowRegistryFeeder feeder{registry,
                                service,
                                hub,
                                thumbnails,
                                scheduler,
                                [this] { return hidden; },
                                [this](WindowRegistryFeeder::ActivationHandler handler) {
                                    const int id = nextActivationID++;
                                    activationHandlers.insert(id, std::move(handler));
                                    return qv::Subscription([this, id] { activationHandlers.remove(id); });
                                }};

    WindowHandle add(const QString& title, qint32 pid = 10, const QString& bundle = QStringLiteral("org.a"))
    {
        return fake.addWindow({.frame = QRectF(0, 25, 400, 300),
                               .title = title,
                               .appName = QStringLiteral("App"),
                               .bundleID = bundle,
                               .ownerPID = pid});
    }

    QStringList titles() const
    {
        QStringList out;
        for (const auto& w : registry.windowsByRecentUse())
            out.append(w.title);
        return out;
    }

    void activate(const std::optional<QString>& bundleID)
    {
        const auto handlers = activationHandlers;
        for (const auto& h : handlers)
            h(bundleID);
    }
};

TEST_F(WindowRegistryFeederTest, StartSeedsAndSubscribesOnce)
{
    add(QStringLiteral("A"));
    add(QStringLiteral("B"));
    feeder.start();
    feeder.start();
    EXPECT_TRUE(feeder.isRunning());
    EXPECT_EQ(fake.windowsCallCount(), 1);
    EXPECT_EQ(hub.subscriberCount(), 1);
    EXPECT_EQ(activationHandlers.size(), 1);
    EXPECT_TRUE(bool(registry.reseed()));
    EXPECT_TRUE(bool(registry.closedWindowsCheck()));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));

    scheduler.advance(299ms);
    EXPECT_EQ(thumbnails.refreshCount, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(thumbnails.refreshCount, 1);
}

TEST_F(WindowRegistryFeederTest, SeedPassesHiddenAndIncompleteProcesses)
{
    add(QStringLiteral("A"), 10);
    add(QStringLiteral("B"), 20);
    hidden = {20};
    fake.setIncompletelyListedPIDs({10});
    feeder.start();
    EXPECT_FALSE(registry.windowsByRecentUse()[1].isHiddenApp);
    EXPECT_TRUE(registry.windowsByRecentUse()[0].isHiddenApp);
}

TEST_F(WindowRegistryFeederTest, StopEmptiesTheRegistryAndUninstallsEverything)
{
    const WindowHandle a = add(QStringLiteral("A"));
    feeder.stop();  // stopped: nothing happens
    feeder.start();
    observer.emitEvent(WindowEvent::Moved{a});
    registry.markSpaceChanged();
    feeder.stop();
    EXPECT_FALSE(feeder.isRunning());
    EXPECT_TRUE(registry.windowsByRecentUse().isEmpty());
    EXPECT_FALSE(bool(registry.reseed()));
    EXPECT_FALSE(bool(registry.closedWindowsCheck()));
    EXPECT_TRUE(registry.needsSpaceReseed());
    EXPECT_EQ(hub.subscriberCount(), 0);
    EXPECT_TRUE(activationHandlers.isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);

    scheduler.advance(1s);  // the frame refresh that was pending never runs
    EXPECT_EQ(fake.frameCallCount(), 0);
    EXPECT_EQ(thumbnails.refreshCount, 0);

    feeder.start();  // a stopped feeder starts again and seeds anew
    EXPECT_EQ(titles(), QStringList{QStringLiteral("A")});
}

TEST_F(WindowRegistryFeederTest, MovesAreCoalescedIntoOneFrameRead)
{
    const WindowHandle a = add(QStringLiteral("A"));
    feeder.start();
    for (int i = 0; i < 10; ++i) {
        fake.moveWindow(a, QPointF(1, 0));
        observer.emitEvent(WindowEvent::Moved{a});
        scheduler.advance(20ms);
    }
    // The last event came 20 ms ago: 80 ms of quiet still to go.
    scheduler.advance(79ms);
    EXPECT_EQ(fake.frameCallCount(), 0);
    scheduler.advance(1ms);
    EXPECT_EQ(fake.frameCallCount(), 1);
    EXPECT_EQ(registry.windowsByRecentUse()[0].frame, QRectF(10, 25, 400, 300));
    scheduler.advance(1s);
    EXPECT_EQ(fake.frameCallCount(), 1);
}

TEST_F(WindowRegistryFeederTest, FrameRefreshSkipsUnreadableAndUnknownWindows)
{
    const WindowHandle a = add(QStringLiteral("A"));
    const WindowHandle b = add(QStringLiteral("B"));
    feeder.start();
    const WindowHandle unknown(77, 10, 77);
    fake.framesWithoutRecord().insert(unknown, QRectF(1, 1, 1, 1));
    fake.vanishWindow(a);  // its frame can no longer be read
    fake.moveWindow(b, QPointF(0, 5));
    observer.emitEvent(WindowEvent::Resized{a});
    observer.emitEvent(WindowEvent::Resized{b});
    observer.emitEvent(WindowEvent::Moved{unknown});
    scheduler.advance(100ms);
    EXPECT_EQ(fake.frameCallCount(), 3);
    EXPECT_EQ(registry.windowsByRecentUse()[0].frame, QRectF(0, 30, 400, 300));
    EXPECT_EQ(registry.windowsByRecentUse()[1].frame, QRectF(0, 25, 400, 300));  // old frame kept
    EXPECT_EQ(registry.windowsByRecentUse().size(), 2);
}

TEST_F(WindowRegistryFeederTest, WhichEventsScheduleAThumbnailRefresh)
{
    const WindowHandle a = add(QStringLiteral("A"));
    feeder.start();
    scheduler.advance(300ms);
    ASSERT_EQ(thumbnails.refreshCount, 1);
    struct Case {
        const char* name;
        WindowEvent event;
        bool refreshes;
    };
    const std::array cases{
        Case{"moved", WindowEvent::Moved{a}, false},
        Case{"titleChanged", WindowEvent::TitleChanged{a, QStringLiteral("T")}, false},
        Case{"focused", WindowEvent::Focused{a}, false},
        Case{"resized", WindowEvent::Resized{a}, true},
        Case{"created", WindowEvent::Created{*fake.info(a)}, true},
        Case{"minimized", WindowEvent::Minimized{a}, true},
        Case{"deminimized", WindowEvent::Deminimized{a}, true},
        Case{"destroyed", WindowEvent::Destroyed{WindowHandle(std::nullopt, 99)}, true},
        Case{"appLaunched", WindowEvent::AppLaunched{99, std::nullopt}, true},
        Case{"appTerminated", WindowEvent::AppTerminated{99}, true},
        Case{"appHidden", WindowEvent::AppHidden{99}, true},
        Case{"appUnhidden", WindowEvent::AppUnhidden{99}, true},
        Case{"spaceChanged", WindowEvent::SpaceChanged{}, true},
        Case{"screensChanged", WindowEvent::ScreensChanged{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = thumbnails.refreshCount;
        observer.emitEvent(c.event);
        scheduler.advance(300ms);
        EXPECT_EQ(thumbnails.refreshCount - before, c.refreshes ? 1 : 0);
    }
}

TEST_F(WindowRegistryFeederTest, RefreshDebounceRestartsOnlyForTriggeringEvents)
{
    const WindowHandle a = add(QStringLiteral("A"));
    feeder.start();
    scheduler.advance(300ms);

    observer.emitEvent(WindowEvent::Resized{a});
    scheduler.advance(200ms);
    observer.emitEvent(WindowEvent::Focused{a});  // leaves the pending refresh where it is
    observer.emitEvent(WindowEvent::TitleChanged{a, QStringLiteral("B")});
    scheduler.advance(100ms);
    EXPECT_EQ(thumbnails.refreshCount, 2);

    observer.emitEvent(WindowEvent::Resized{a});
    scheduler.advance(200ms);
    observer.emitEvent(WindowEvent::Minimized{a});  // restarts the delay
    scheduler.advance(299ms);
    EXPECT_EQ(thumbnails.refreshCount, 2);
    scheduler.advance(1ms);
    EXPECT_EQ(thumbnails.refreshCount, 3);
}

TEST_F(WindowRegistryFeederTest, SpaceChangeWaitsForAReader)
{
    const WindowHandle a = add(QStringLiteral("A"));
    const WindowHandle b = add(QStringLiteral("B"));
    feeder.start();
    fake.setOnCurrentSpace(false, b);
    observer.emitEvent(WindowEvent::SpaceChanged{});
    EXPECT_TRUE(registry.needsSpaceReseed());
    EXPECT_TRUE(registry.windowsByRecentUse()[0].isOnCurrentSpace);
    EXPECT_EQ(fake.windowsCallCount(), 1);

    registry.reseedIfNeeded();
    EXPECT_EQ(fake.windowsCallCount(), 2);
    EXPECT_FALSE(registry.needsSpaceReseed());
    EXPECT_FALSE(registry.windowsByRecentUse()[0].isOnCurrentSpace);
    EXPECT_TRUE(registry.windowsByRecentUse()[1].isOnCurrentSpace);
    ASSERT_EQ(service.closedChecks.size(), 1);  // after the reseed
    EXPECT_EQ(service.closedChecks[0].among, (QList<WindowHandle>{b, a}));

    registry.reseedIfNeeded();  // no Space change: no listing, but a closed-window check
    EXPECT_EQ(fake.windowsCallCount(), 2);
    EXPECT_EQ(service.closedChecks.size(), 2);
}

TEST_F(WindowRegistryFeederTest, ReseedGivesKeptEntriesTheirSpaceFlagFromTheListing)
{
    const WindowHandle a = add(QStringLiteral("A"));
    fake.setIncompletelyListedPIDs({10});
    feeder.start();
    // Missing from the next listing of an incompletely listed process: kept once, now off the Space.
    fake.vanishWindow(a);
    observer.emitEvent(WindowEvent::SpaceChanged{});
    registry.installClosedWindowsCheck({});  // keep the vanished window around for this check
    registry.reseedIfNeeded();
    ASSERT_EQ(titles(), QStringList{QStringLiteral("A")});
    EXPECT_FALSE(registry.windowsByRecentUse()[0].isOnCurrentSpace);
}

TEST_F(WindowRegistryFeederTest, ClosedWindowCheckExpectsVisibleWindowsOnly)
{
    const WindowHandle visible = add(QStringLiteral("visible"), 10, QStringLiteral("org.a"));
    const WindowHandle minimised = add(QStringLiteral("minimised"), 10, QStringLiteral("org.a"));
    const WindowHandle elsewhere = add(QStringLiteral("elsewhere"), 10, QStringLiteral("org.a"));
    const WindowHandle ofHidden = add(QStringLiteral("hidden app"), 20, QStringLiteral("org.h"));
    fake.setMinimized(true, minimised);
    fake.setOnCurrentSpace(false, elsewhere);
    hidden = {20};
    feeder.start();

    fake.vanishWindow(visible);
    registry.reseedIfNeeded();
    ASSERT_EQ(service.closedChecks.size(), 1);
    EXPECT_EQ(service.closedChecks[0].among, (QList<WindowHandle>{ofHidden, elsewhere, minimised, visible}));
    EXPECT_EQ(service.closedChecks[0].expectedOnScreen, QSet<WindowHandle>{visible});
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("hidden app"), QStringLiteral("elsewhere"), QStringLiteral("minimised")}));
}

TEST_F(WindowRegistryFeederTest, EmptyRegistryAsksNothing)
{
    feeder.start();
    registry.reseedIfNeeded();
    EXPECT_TRUE(service.closedChecks.isEmpty());
}

TEST_F(WindowRegistryFeederTest, ActivationsMoveTheApplicationToTheFront)
{
    add(QStringLiteral("A"), 10, QStringLiteral("org.a"));
    add(QStringLiteral("B"), 20, QStringLiteral("org.b"));
    feeder.start();
    const int refreshesBefore = thumbnails.refreshCount;

    activate(std::nullopt);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    activate(QStringLiteral("org.a"));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    scheduler.advance(300ms);
    EXPECT_EQ(thumbnails.refreshCount - refreshesBefore, 1);  // only the one from start

    feeder.stop();
    EXPECT_TRUE(activationHandlers.isEmpty());
}

TEST_F(WindowRegistryFeederTest, OtherEventsReachTheRegistry)
{
    const WindowHandle a = add(QStringLiteral("A"));
    const WindowHandle b = add(QStringLiteral("B"));
    feeder.start();
    observer.emitEvent(WindowEvent::Focused{a});
    observer.emitEvent(WindowEvent::TitleChanged{b, QStringLiteral("B2")});
    observer.emitEvent(WindowEvent::Minimized{b});
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("A"), QStringLiteral("B2")}));
    EXPECT_TRUE(registry.windowsByRecentUse()[1].isMinimized);
}

TEST_F(WindowRegistryFeederTest, DestroyingTheFeederStopsIt)
{
    auto own = std::make_unique<WindowRegistryFeeder>(
        registry, service, hub, thumbnails, scheduler, [] { return QSet<qint32>{}; }, nullptr);
    add(QStringLiteral("A"));
    own->start();
    EXPECT_EQ(hub.subscriberCount(), 1);
    own.reset();
    EXPECT_EQ(hub.subscriberCount(), 0);
    EXPECT_FALSE(bool(registry.reseed()));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

}  // namespace
}  // namespace qv::windowkit
