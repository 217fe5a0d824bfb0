#include <memory>

#include <gtest/gtest.h>

#include "RecordingDoubles.h"
#include "WindowKit/EventSuppression.h"
#include "WindowKit/FakeWindowObserver.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

const WindowEvent eventE = WindowEvent::Moved{WindowHandle(1, 10, 0)};
const WindowEvent eventNext = WindowEvent::Resized{WindowHandle(1, 10, 0)};

class WindowEventHubTest : public ::testing::Test {
protected:
    test::RecordingObserver observer;
    std::unique_ptr<WindowEventHub> hub = std::make_unique<WindowEventHub>(observer);
    QStringList log;

    WindowObserving::Handler recorder(const QString& name)
    {
        return [this, name](const WindowEvent& e) { log.append(name + u':' + e.name()); };
    }
};

TEST_F(WindowEventHubTest, StartsWithTheFirstSubscriberAndStopsAfterTheLast)
{
    auto a = hub->subscribe(recorder(QStringLiteral("a")));
    EXPECT_EQ(observer.starts, 1);
    auto b = hub->subscribe(recorder(QStringLiteral("b")));
    EXPECT_EQ(observer.starts, 1);
    EXPECT_EQ(hub->subscriberCount(), 2);

    a.cancel();
    EXPECT_EQ(observer.stops, 0);
    b.cancel();
    b.cancel();
    EXPECT_EQ(observer.stops, 1);
    EXPECT_EQ(hub->subscriberCount(), 0);
}

TEST_F(WindowEventHubTest, ResubscribingStartsAgainWithAFreshDelivery)
{
    auto first = hub->subscribe(recorder(QStringLiteral("a")));
    first.cancel();
    auto second = hub->subscribe(recorder(QStringLiteral("b")));
    EXPECT_EQ(observer.starts, 2);
    observer.send(eventE);
    EXPECT_EQ(log, QStringList{QStringLiteral("b:moved")});
}

TEST_F(WindowEventHubTest, DeliversInSubscriptionOrderAndTheSameHandlerTwice)
{
    const auto shared = recorder(QStringLiteral("s"));
    auto a = hub->subscribe(shared);
    auto b = hub->subscribe(recorder(QStringLiteral("b")));
    auto c = hub->subscribe(shared);
    observer.send(eventE);
    EXPECT_EQ(log, (QStringList{QStringLiteral("s:moved"), QStringLiteral("b:moved"), QStringLiteral("s:moved")}));

    log.clear();
    a.cancel();
    observer.send(eventE);
    EXPECT_EQ(log, (QStringList{QStringLiteral("b:moved"), QStringLiteral("s:moved")}));
}

TEST_F(WindowEventHubTest, ChangesDuringADeliveryTakeEffectWithTheNextEvent)
{
    WindowEventSubscription second;
    WindowEventSubscription added;
    bool acted = false;
    auto first = hub->subscribe([&](const WindowEvent& e) {
        log.append(QStringLiteral("1:") + e.name());
        if (!acted) {
            acted = true;
            second.cancel();
            added = hub->subscribe(recorder(QStringLiteral("new")));
        }
    });
    second = hub->subscribe(recorder(QStringLiteral("2")));

    observer.send(eventE);
    EXPECT_EQ(log, (QStringList{QStringLiteral("1:moved"), QStringLiteral("2:moved")}));
    log.clear();
    observer.send(eventNext);
    EXPECT_EQ(log, (QStringList{QStringLiteral("1:resized"), QStringLiteral("new:resized")}));
}

TEST_F(WindowEventHubTest, LastCancelDuringADeliveryStopsAtOnceButTheCopyStillHears)
{
    WindowEventSubscription a;
    WindowEventSubscription b;
    a = hub->subscribe([&](const WindowEvent&) {
        a.cancel();
        b.cancel();
        log.append(QStringLiteral("stops=%1").arg(observer.stops));
    });
    b = hub->subscribe(recorder(QStringLiteral("b")));
    observer.send(eventE);
    EXPECT_EQ(log, (QStringList{QStringLiteral("stops=1"), QStringLiteral("b:moved")}));
}

TEST_F(WindowEventHubTest, DroppingTheSubscriptionCancelsIt)
{
    {
        auto dropped = hub->subscribe(recorder(QStringLiteral("a")));
    }
    EXPECT_EQ(hub->subscriberCount(), 0);
    EXPECT_EQ(observer.stops, 1);
}

TEST_F(WindowEventHubTest, OutlivingTheHubIsHarmless)
{
    auto subscription = hub->subscribe(recorder(QStringLiteral("a")));
    const WindowObserving::Handler delivery = observer.handler;
    hub.reset();
    EXPECT_EQ(observer.stops, 0);  // the hub does not stop its source
    delivery(eventE);              // dropped
    subscription.cancel();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(observer.stops, 0);
}

TEST(FakeWindowObserverTest, DeliversOnlyWhileStarted)
{
    FakeWindowObserver observer;
    int received = 0;
    observer.emitEvent(eventE);
    observer.start([&](const WindowEvent&) { ++received; });
    EXPECT_TRUE(observer.hasHandler());
    observer.emitEvent(eventE);
    observer.stop();
    observer.emitEvent(eventE);
    EXPECT_EQ(received, 1);
    EXPECT_FALSE(observer.hasHandler());
}

TEST(EventSuppressionTest, NestsAndNeverGoesNegative)
{
    EventSuppression suppression;
    suppression.end();
    EXPECT_FALSE(suppression.isSuppressing());
    suppression.begin();
    suppression.begin();
    suppression.end();
    EXPECT_TRUE(suppression.isSuppressing());
    suppression.end();
    EXPECT_FALSE(suppression.isSuppressing());
    EXPECT_EQ(suppression.count, 0);
}

TEST(WindowEventTest, EqualityComparesCaseAndPayload)
{
    const WindowHandle h(1, 10, 0);
    EXPECT_EQ(WindowEvent(WindowEvent::Moved{h}), WindowEvent(WindowEvent::Moved{h}));
    EXPECT_NE(WindowEvent(WindowEvent::Moved{h}), WindowEvent(WindowEvent::Resized{h}));
    EXPECT_NE(WindowEvent(WindowEvent::TitleChanged{h, QStringLiteral("a")}),
              WindowEvent(WindowEvent::TitleChanged{h, QStringLiteral("b")}));
    EXPECT_NE(WindowEvent(WindowEvent::AppLaunched{5, std::nullopt}),
              WindowEvent(WindowEvent::AppLaunched{5, QStringLiteral("org.example")}));
}

}  // namespace
}  // namespace qv::windowkit
