#include <chrono>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "WindowKit/ManualDelayScheduler.h"
#include "WindowKit/TimerDelayScheduler.h"

namespace qv::windowkit {
namespace {

using namespace std::chrono_literals;

TEST(ManualDelaySchedulerTest, RunsTasksWhenTheClockPassesTheirDueTime)
{
    ManualDelayScheduler scheduler;
    const auto start = scheduler.now();
    QStringList ran;
    qv::Subscription chained;
    auto late = scheduler.schedule(100ms, [&] { ran.append(QStringLiteral("late")); });
    auto early = scheduler.schedule(50ms, [&] {
        ran.append(QStringLiteral("early"));
        // Scheduled while running: due within the same advance.
        chained = scheduler.schedule(10ms, [&] { ran.append(QStringLiteral("chained")); });
    });
    auto sameInstant = scheduler.schedule(100ms, [&] { ran.append(QStringLiteral("same")); });
    scheduler.advance(99ms);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("early"), QStringLiteral("chained")}));
    scheduler.advance(1ms);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("early"), QStringLiteral("chained"), QStringLiteral("late"),
                                QStringLiteral("same")}));
    EXPECT_EQ(scheduler.now() - start, 100ms);
}

TEST(ManualDelaySchedulerTest, CancelledTasksNeverRun)
{
    ManualDelayScheduler scheduler;
    int runs = 0;
    auto task = scheduler.schedule(10ms, [&] { ++runs; });
    EXPECT_EQ(scheduler.pendingCount(), 1);
    task.cancel();
    {
        auto dropped = scheduler.schedule(10ms, [&] { ++runs; });
    }
    EXPECT_EQ(scheduler.pendingCount(), 0);
    scheduler.advance(1s);
    EXPECT_EQ(runs, 0);
}

TEST(ManualDelaySchedulerTest, ClockFollowsTheScheduler)
{
    ManualDelayScheduler scheduler;
    const SteadyNow clock = scheduler.clock();
    const auto before = clock();
    scheduler.advance(250ms);
    EXPECT_EQ(clock() - before, 250ms);
}

TEST(TimerDelaySchedulerTest, RunsOnTheEventLoopUnlessCancelled)
{
    TimerDelayScheduler scheduler;
    QStringList ran;
    auto cancelled = scheduler.schedule(0ms, [&] { ran.append(QStringLiteral("cancelled")); });
    auto kept = scheduler.schedule(0ms, [&] { ran.append(QStringLiteral("kept")); });
    cancelled.cancel();
    // Equal timeouts fire in the order they were started: once "kept" ran, "cancelled" would have too.
    (void)qv::test::waitUntil([&] { return !ran.isEmpty(); }, 5s);
    EXPECT_EQ(ran, QStringList{QStringLiteral("kept")});
    kept.cancel();  // after it ran: harmless
}

}  // namespace
}  // namespace qv::windowkit
