#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include "PhonesCore/Sleeper.h"

namespace qv::phonescore {
namespace {

// What the callbacks of one test saw, in the order they ran.
struct SleeperLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, WaitEnd>> ends;
    std::vector<std::thread::id> threads;

    Sleeper::Callback callback(int tag)
    {
        return [this, tag](WaitEnd end) {
            {
                std::lock_guard lock(mutex);
                ends.emplace_back(tag, end);
                threads.push_back(std::this_thread::get_id());
            }
            changed.notify_all();
        };
    }
    bool waitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return ends.size() >= count; });
    }
};

// Due waits run on the service's one thread, earliest deadline first and in arrival order among equal ones; waits
// still queued when the service goes are called off, and durations at the edges neither overflow nor fire early.
TEST(ContinuousSleeperTest, RunsDueWaitsInOrderAndCallsTheRestOff)
{
    SleeperLog log;
    {
        ContinuousSleeper sleeper;
        sleeper.sleep(std::chrono::hours(1), log.callback(1));
        sleeper.sleep(Sleeper::Duration::max(), log.callback(2));
        sleeper.sleep(Sleeper::Duration(0), log.callback(3));
        sleeper.sleep(Sleeper::Duration::min(), log.callback(4));
        sleeper.sleep(Sleeper::Duration(-1), log.callback(5));
        ASSERT_TRUE(log.waitFor(3));
        std::lock_guard lock(log.mutex);
        ASSERT_EQ(log.ends.size(), 3u);
        EXPECT_EQ(log.ends[0], std::make_pair(3, WaitEnd::elapsed));
        EXPECT_EQ(log.ends[1], std::make_pair(4, WaitEnd::elapsed));
        EXPECT_EQ(log.ends[2], std::make_pair(5, WaitEnd::elapsed));
        EXPECT_NE(log.threads[0], std::this_thread::get_id());
        EXPECT_EQ(log.threads[0], log.threads[2]);
    }
    ASSERT_EQ(log.ends.size(), 5u);
    EXPECT_EQ(log.ends[3], std::make_pair(1, WaitEnd::cancelled));
    EXPECT_EQ(log.ends[4], std::make_pair(2, WaitEnd::cancelled));
}

// A wait queued behind a long one still wakes: a new earliest deadline wakes the serving thread.
TEST(ContinuousSleeperTest, AnEarlierWaitOvertakesALongOne)
{
    SleeperLog log;
    ContinuousSleeper sleeper;
    sleeper.sleep(std::chrono::hours(24 * 365), log.callback(1));
    std::this_thread::yield();
    sleeper.sleep(std::chrono::milliseconds(1), log.callback(2));
    ASSERT_TRUE(log.waitFor(1));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.ends.front(), std::make_pair(2, WaitEnd::elapsed));
}

int threadsOfThisProcess()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}

// A process that never waits, such as an agent whose phones module is off, keeps no thread for the service.
TEST(ContinuousSleeperTest, ItsThreadStartsWithTheFirstWait)
{
    const int before = threadsOfThisProcess();
    ASSERT_GT(before, 0);
    SleeperLog log;
    ContinuousSleeper sleeper;
    EXPECT_EQ(threadsOfThisProcess(), before);
    sleeper.sleep(Sleeper::Duration(0), log.callback(1));
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(threadsOfThisProcess(), before + 1);
}

TEST(ContinuousSleeperTest, OneServiceForTheProcess)
{
    EXPECT_EQ(ContinuousSleeper::shared(), ContinuousSleeper::shared());
    SleeperLog log;
    ContinuousSleeper::shared()->sleep(Sleeper::Duration(0), log.callback(7));
    ASSERT_TRUE(log.waitFor(1));
}

// A wait can end on a receiver's thread, through its event loop, and not at all once the receiver is gone.
TEST(ContinuousSleeperTest, DeliversToAReceiversThread)
{
    ContinuousSleeper sleeper;
    QObject receiver;
    std::optional<std::thread::id> ranOn;
    sleeper.sleep(Sleeper::Duration(0), &receiver, [&](WaitEnd) { ranOn = std::this_thread::get_id(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranOn.has_value(); }, 60'000));
    EXPECT_EQ(*ranOn, std::this_thread::get_id());

    SleeperLog log;
    auto gone = std::make_unique<QObject>();
    ManualSleeper manual;
    manual.sleep(std::chrono::seconds(1), gone.get(), log.callback(1));
    gone.reset();
    EXPECT_EQ(manual.fireAll(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.ends.empty());
}

// The manual sleeper releases in arrival order; waits arriving during a release stay for the next one.
TEST(ManualSleeperTest, ReleasesInArrivalOrder)
{
    ManualSleeper sleeper;
    SleeperLog log;
    EXPECT_FALSE(sleeper.fireOldest());
    sleeper.sleep(std::chrono::hours(5), log.callback(1));
    sleeper.sleep(std::chrono::seconds(1), [&](WaitEnd end) {
        log.callback(2)(end);
        sleeper.sleep(std::chrono::seconds(1), log.callback(3));
    });
    EXPECT_EQ(sleeper.pending(), 2);
    EXPECT_EQ(sleeper.fireAll(), 2);
    EXPECT_EQ(sleeper.pending(), 1);
    EXPECT_EQ(sleeper.cancelAll(), 1);
    EXPECT_EQ(log.ends, (std::vector<std::pair<int, WaitEnd>>{
                            {1, WaitEnd::elapsed}, {2, WaitEnd::elapsed}, {3, WaitEnd::cancelled}}));
    EXPECT_FALSE(sleeper.waitForPending(1, std::chrono::milliseconds(0)));
    std::jthread later([&] { sleeper.sleep(std::chrono::seconds(30), log.callback(4)); });
    EXPECT_TRUE(sleeper.waitForPending(1));
}

}  // namespace
}  // namespace qv::phonescore
