#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "ExplorerCore/TimeoutRace.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

// Blocks until its own token is raised, notes that it saw the request, and lets the test know it ended.
struct StoppableOperation {
    std::latch started{1};
    std::latch ended{1};
    std::atomic<bool> sawStop{false};

    int operator()(std::stop_token own)
    {
        started.count_down();
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait(lock, own, [] { return false; });
        sawStop = own.stop_requested();
        ended.count_down();
        return 7;
    }
};

TEST(TimeoutRaceTest, ValueInTimeIsReturned)
{
    EXPECT_EQ(TimeoutRace::run(std::chrono::hours(1), [](std::stop_token) { return 42; }, {}), 42);
}

TEST(TimeoutRaceTest, LosersAreStoppedAndNeverAwaited)
{
    // The operation ends only once its token is raised, which happens when the caller has returned: a caller that
    // waited for the loser would never come back.
    struct Case {
        const char* what;
        std::chrono::nanoseconds within;
        bool stopBefore;
        bool stopWhileWaiting;
    };
    const std::vector<Case> cases{
        {"time-out at zero", 0ns, false, false},
        {"negative duration", -5s, false, false},
        {"caller stopped before", std::chrono::hours(5), true, false},
        {"caller stopped while waiting", std::chrono::hours(5), false, true},
    };
    for (const auto& c : cases) {
        StoppableOperation operation;
        std::stop_source caller;
        if (c.stopBefore)
            caller.request_stop();
        std::jthread stopper;
        if (c.stopWhileWaiting)
            stopper = std::jthread([&] {
                operation.started.wait();
                caller.request_stop();
            });
        const auto result = TimeoutRace::run(
            c.within, [&](std::stop_token own) { return operation(own); }, caller.get_token());
        EXPECT_EQ(result, std::nullopt) << c.what;
        operation.ended.wait();
        EXPECT_TRUE(operation.sawStop) << c.what;
    }
}

TEST(TimeoutRaceTest, AnEmptyResultIsAPresentValue)
{
    const auto result =
        TimeoutRace::run(std::chrono::hours(1), [](std::stop_token) { return std::optional<int>(); }, {});
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

TEST(TimeoutRaceTest, TheFutureFormDeliversAndStops)
{
    auto job = TimeoutRace::start(std::chrono::hours(1), [](std::stop_token) { return QString(u"disk"_qs); });
    QFuture<std::optional<QString>> future = job.future();
    future.waitForFinished();
    EXPECT_EQ(future.result(), std::optional<QString>(u"disk"_qs));

    StoppableOperation operation;
    {
        auto pending = TimeoutRace::start(std::chrono::hours(1), [&](std::stop_token own) { return operation(own); });
        operation.started.wait();
    }  // dropping the job stops the race, which stops the operation
    operation.ended.wait();
    EXPECT_TRUE(operation.sawStop);
}

}  // namespace
