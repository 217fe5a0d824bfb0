#include <atomic>
#include <semaphore>

#include <QCoroFuture>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/SerialExecutor.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"

using namespace qv;

namespace {

enum class Fruit { apple, pear };
enum class Level { low, high };

}  // namespace

template <>
struct qv::EnumTraits<Fruit> {
    static constexpr std::array<EnumEntry<Fruit, std::string_view>, 2> entries{
        {{Fruit::apple, "apple"}, {Fruit::pear, "pear"}}};
};
template <>
struct qv::EnumTraits<Level> {
    static constexpr std::array<EnumEntry<Level, int>, 2> entries{{{Level::low, 10}, {Level::high, 20}}};
};

TEST(EnumTableTest, RawValuesParseAndJson)
{
    static_assert(rawValue(Level::high) == 20);
    EXPECT_EQ(allCases<Fruit>(), (std::array{Fruit::apple, Fruit::pear}));
    EXPECT_EQ(rawString(Fruit::pear), QStringLiteral("pear"));
    EXPECT_EQ(enumFromString<Fruit>(u"apple"), Fruit::apple);
    EXPECT_EQ(enumFromString<Fruit>(u"Apple"), std::nullopt);
    EXPECT_EQ(enumFromRaw<Level>(20), Level::high);
    EXPECT_EQ(enumFromRaw<Level>(15), std::nullopt);
    EXPECT_EQ(json::encode(Level::low), QJsonValue(10));
    EXPECT_EQ(*json::decode<Fruit>(QJsonValue(QStringLiteral("pear"))), Fruit::pear);
    EXPECT_FALSE(json::decode<Fruit>(QJsonValue(QStringLiteral("plum"))));
    EXPECT_FALSE(json::decode<Level>(QJsonValue(QStringLiteral("10"))));
}

TEST(SuiteErrorTest, EqualityFollowsTheChainAndStopsAtSelfNamingErrors)
{
    const auto posix = [](qint64 code, std::shared_ptr<const SuiteError> under = {}) {
        return SuiteError{QStringLiteral("NSPOSIXErrorDomain"), code, {}, std::move(under)};
    };
    // A code beyond 32 bits survives as it is.
    EXPECT_EQ(posix(qint64(1) << 40).code, qint64(1) << 40);
    EXPECT_NE(posix(qint64(1) << 40), posix(0));

    std::vector<std::shared_ptr<SuiteError>> cycles;  // broken at the end, so nothing leaks
    const auto selfNaming = [&cycles](qint64 code) {
        auto e = std::make_shared<SuiteError>(SuiteError{QStringLiteral("x"), code, {}});
        e->underlying = e;
        cycles.push_back(e);
        return std::shared_ptr<const SuiteError>(e);
    };
    const auto a = selfNaming(1);
    const auto b = selfNaming(1);
    EXPECT_TRUE(a->namesItself());
    // Two errors that name each other: a loop of two links, compared with another such loop.
    const auto loop = [&cycles](qint64 first, qint64 second) {
        auto x = std::make_shared<SuiteError>(SuiteError{QStringLiteral("x"), first, {}});
        auto y = std::make_shared<SuiteError>(SuiteError{QStringLiteral("x"), second, {}, x});
        x->underlying = y;
        cycles.push_back(x);
        return std::shared_ptr<const SuiteError>(x);
    };

    struct Case {
        const char* what;
        SuiteError left;
        SuiteError right;
        bool equal;
    };
    const std::vector<Case> cases{
        {"three members", SuiteError{QStringLiteral("d"), 2, QStringLiteral("m")},
         SuiteError{QStringLiteral("d"), 2, QStringLiteral("m")}, true},
        {"message differs", SuiteError{QStringLiteral("d"), 2, QStringLiteral("m")},
         SuiteError{QStringLiteral("d"), 2, QStringLiteral("n")}, false},
        {"equal chains in distinct objects", posix(1, std::make_shared<SuiteError>(posix(13))),
         posix(1, std::make_shared<SuiteError>(posix(13))), true},
        {"underlying differs", posix(1, std::make_shared<SuiteError>(posix(13))),
         posix(1, std::make_shared<SuiteError>(posix(2))), false},
        {"one side has no underlying", posix(1, std::make_shared<SuiteError>(posix(13))), posix(1), false},
        {"two self-naming errors", *a, *b, true},
        {"self-naming against a plain one", *selfNaming(1), SuiteError{QStringLiteral("x"), 1, {}}, false},
        {"chains ending in self-naming errors", posix(5, a), posix(5, b), true},
        {"chains ending in different self-naming errors", posix(5, a), posix(5, selfNaming(2)), false},
        {"equal two-link loops end", *loop(1, 2), *loop(1, 2), true},
        {"two-link loops that differ", *loop(1, 2), *loop(1, 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
    }
    for (const auto& e : cycles)
        e->underlying.reset();
}

TEST(SubscriptionTest, CancelsOnceOnDestructionMoveAndReset)
{
    int cancelled = 0;
    {
        Subscription a([&] { ++cancelled; });
        Subscription b = std::move(a);
        EXPECT_FALSE(a.isActive());
        EXPECT_TRUE(b.isActive());
    }
    EXPECT_EQ(cancelled, 1);
    Subscription c([&] { ++cancelled; });
    c = Subscription([&] { cancelled += 10; });  // replacing ends the old observation
    EXPECT_EQ(cancelled, 2);
    c.cancel();
    c.cancel();
    EXPECT_EQ(cancelled, 12);
}

TEST(ExecutorTest, SerialExecutorKeepsOrder)
{
    SerialExecutor executor(QStringLiteral("test"));
    std::vector<int> order;
    QList<QFuture<void>> futures;
    for (int i = 0; i < 50; ++i)
        futures.append(executor.run([&order, i] { order.push_back(i); }));
    executor.waitForIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(executor.run([] { return 7; }).result(), 7);
}

TEST(ExecutorTest, IoJobStopsWhenItsHandleGoes)
{
    std::binary_semaphore started(0);
    std::atomic<bool> sawStop = false;
    QFuture<int> future;
    {
        auto job = runIo([&](std::stop_token stop) {
            started.release();
            while (!stop.stop_requested())
                std::this_thread::yield();
            sawStop = true;
            return 1;
        });
        future = job.future();
        started.acquire();
    }  // handle destroyed: the job is asked to stop
    future.waitForFinished();
    EXPECT_TRUE(sawStop);
}

namespace {

class Owner final : public QObject {
public:
    int received = 0;
};

struct TaskState {
    bool finished = false;
    bool ownerGone = false;
};

QCoro::Task<> awaitValue(QPointer<Owner> owner, QFuture<int> future, TaskState* state)
{
    const int value = co_await future;
    state->finished = true;
    if (!owner) {
        state->ownerGone = true;  // the owner went away while we waited: touch nothing of it
        co_return;
    }
    owner->received = value;
}

}  // namespace

// A coroutine on the main thread awaits work from the I/O pool and resumes on the main thread.
TEST(CoroutineTest, MainThreadTaskAwaitsWorkerFuture)
{
    std::binary_semaphore release(0);
    auto owner = std::make_unique<Owner>();
    TaskState state;
    auto job = runIo([&](std::stop_token) {
        release.acquire();
        return 42;
    });
    auto task = awaitValue(owner.get(), job.future(), &state);
    EXPECT_FALSE(state.finished);
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.finished; }, 10000));
    EXPECT_FALSE(state.ownerGone);
    EXPECT_EQ(owner->received, 42);
}

TEST(CoroutineTest, TaskStopsCleanlyWhenOwnerIsDestroyed)
{
    std::binary_semaphore release(0);
    auto owner = std::make_unique<Owner>();
    TaskState state;
    auto job = runIo([&](std::stop_token) {
        release.acquire();
        return 42;
    });
    auto task = awaitValue(owner.get(), job.future(), &state);
    owner.reset();
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.finished; }, 10000));
    EXPECT_TRUE(state.ownerGone);
}

TEST(TimeTest, ReferenceDateAndManualClock)
{
    const auto epoch2001 = WallClock::time_point(std::chrono::seconds(978307200));
    EXPECT_DOUBLE_EQ(toReferenceSeconds(epoch2001), 0.0);
    EXPECT_EQ(fromReferenceSeconds(0.5), epoch2001 + std::chrono::milliseconds(500));
    EXPECT_EQ(toEpochMilliseconds(epoch2001), 978307200000LL);
    ManualSteadyClock clock;
    auto now = clock.function();
    const auto t0 = now();
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(now() - t0, std::chrono::seconds(3));
}
