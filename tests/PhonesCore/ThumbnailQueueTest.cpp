#include <deque>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "PhonesCore/ThumbnailQueue.h"

namespace qv::phonescore {
namespace {

ThumbnailKey thumbKey(const char16_t* name, qint64 size = 64)
{
    return ThumbnailKey{PhonePath({QString::fromUtf16(name)}), size};
}

// The cache alone.

TEST(PhoneThumbnailCacheTest, EvictsTheLeastRecentlyUsed)
{
    ThumbnailCache cache(2, 1000);
    cache.store(QByteArray("aa"), thumbKey(u"A"));
    cache.store(QByteArray("bbb"), thumbKey(u"B"));
    ASSERT_TRUE(cache.value(thumbKey(u"A")).has_value());
    cache.store(QByteArray("c"), thumbKey(u"C"));
    EXPECT_FALSE(cache.value(thumbKey(u"B")).has_value());
    EXPECT_TRUE(cache.value(thumbKey(u"A")).has_value());
    EXPECT_TRUE(cache.value(thumbKey(u"C")).has_value());
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.bytes(), 3);
}

// Bytes are accounted on insert, replace, eviction and clearing; an absent result is an entry of size 0.
TEST(PhoneThumbnailCacheTest, AccountsBytes)
{
    struct Step {
        const char* name;
        std::function<void(ThumbnailCache&)> act;
        qint64 count;
        qint64 bytes;
    };
    const Step steps[] = {
        {"store 4", [](ThumbnailCache& c) { c.store(QByteArray(4, 'a'), thumbKey(u"A")); }, 1, 4},
        {"no data", [](ThumbnailCache& c) { c.store(std::nullopt, thumbKey(u"N")); }, 2, 4},
        {"replace with 6", [](ThumbnailCache& c) { c.store(QByteArray(6, 'b'), thumbKey(u"A")); }, 2, 6},
        {"same path, other size", [](ThumbnailCache& c) { c.store(QByteArray(3, 'c'), thumbKey(u"A", 128)); }, 3, 9},
        {"up to the limit", [](ThumbnailCache& c) { c.store(QByteArray(1, 'd'), thumbKey(u"D")); }, 4, 10},
        // Over the limit by one: the least recent (N, size 0) goes, then A at 64 (6 bytes).
        {"one past the limit", [](ThumbnailCache& c) { c.store(QByteArray(1, 'e'), thumbKey(u"E")); }, 3, 5},
        {"larger than the limit alone", [](ThumbnailCache& c) { c.store(QByteArray(11, 'f'), thumbKey(u"F")); }, 0, 0},
        {"again", [](ThumbnailCache& c) { c.store(QByteArray(2, 'g'), thumbKey(u"G")); }, 1, 2},
        {"remove all", [](ThumbnailCache& c) { c.removeAll(); }, 0, 0},
    };
    ThumbnailCache cache(10, 10);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(cache);
        EXPECT_EQ(cache.count(), step.count);
        EXPECT_EQ(cache.bytes(), step.bytes);
    }
}

TEST(PhoneThumbnailCacheTest, NoDataIsCachedAndDistinctFromNotCached)
{
    ThumbnailCache cache(4, 100);
    cache.store(std::nullopt, thumbKey(u"v\u00eddeo.mov"));
    const auto hit = cache.value(thumbKey(u"v\u00eddeo.mov"));
    ASSERT_TRUE(hit.has_value());
    EXPECT_FALSE(hit->has_value());
    EXPECT_FALSE(cache.value(thumbKey(u"other")).has_value());
    EXPECT_EQ(cache.count(), 1);
}

// Limits at the 64-bit edges: the largest limits hold everything, negative ones nothing.
TEST(PhoneThumbnailCacheTest, LimitsAtTheEdges)
{
    ThumbnailCache wide(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max());
    for (int i = 0; i < 50; ++i)
        wide.store(QByteArray(100, 'x'), ThumbnailKey{PhonePath({QString::number(i)}), 16});
    EXPECT_EQ(wide.count(), 50);
    ThumbnailCache none(std::numeric_limits<qint64>::min(), -1);
    none.store(std::nullopt, thumbKey(u"A"));
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.bytes(), 0);
}

// The queue, with fetches run by hand.

struct QueueRig {
    explicit QueueRig(qint64 maxPending = ThumbnailQueue::defaultMaxPending, qint64 capacity = 128,
                      qint64 byteLimit = 16 << 20)
        : queue(
            maxPending, ThumbnailCache(capacity, byteLimit),
            [this](const ThumbnailKey& key, std::stop_token) {
                fetched.append(key);
                if (auto failure = failures.constFind(key); failure != failures.constEnd())
                    return Expected<std::optional<QByteArray>, PhoneError>(Unexpected(*failure));
                if (beforeReturning)
                    beforeReturning();
                return Expected<std::optional<QByteArray>, PhoneError>(answers.value(key, std::nullopt));
            },
            [this](std::function<void()> job) { jobs.push_back(std::move(job)); })
    {
    }

    // Runs queued fetch jobs one at a time until none is left; each run queues the next.
    void runAll()
    {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
    void runOne()
    {
        ASSERT_FALSE(jobs.empty());
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
    }

    QHash<ThumbnailKey, std::optional<QByteArray>> answers;
    QHash<ThumbnailKey, PhoneError> failures;
    std::function<void()> beforeReturning;
    QList<ThumbnailKey> fetched;
    std::deque<std::function<void()>> jobs;
    ThumbnailQueue queue;
};

std::optional<QByteArray> answeredBytes(const QFuture<ThumbnailAnswer>& future)
{
    EXPECT_TRUE(future.isFinished());
    EXPECT_EQ(future.resultCount(), 1);
    const ThumbnailAnswer answer = future.result();
    EXPECT_TRUE(answer.has_value());
    return answer ? *answer : std::nullopt;
}

std::optional<ThumbnailFailure> failureOf(const QFuture<ThumbnailAnswer>& future)
{
    if (!future.isFinished() || future.resultCount() != 1)
        return std::nullopt;
    const ThumbnailAnswer answer = future.result();
    if (answer)
        return std::nullopt;
    return answer.error();
}

// Newest first; with two waiting at most, the oldest is pushed out with busy.
TEST(ThumbnailQueueTest, NewestFirstAndOverflowToBusy)
{
    QueueRig rig(2);
    rig.answers.insert(thumbKey(u"R"), QByteArray("r"));
    rig.answers.insert(thumbKey(u"A"), QByteArray("a"));
    rig.answers.insert(thumbKey(u"B"), QByteArray("b"));
    rig.answers.insert(thumbKey(u"C"), QByteArray("c"));
    const auto running = rig.queue.thumbnail(thumbKey(u"R"), u"1"_qs);
    const auto a = rig.queue.thumbnail(thumbKey(u"A"), u"1"_qs);
    const auto b = rig.queue.thumbnail(thumbKey(u"B"), u"1"_qs);
    EXPECT_FALSE(a.isFinished());
    const auto c = rig.queue.thumbnail(thumbKey(u"C"), u"1"_qs);
    EXPECT_EQ(failureOf(a), ThumbnailFailure(PhoneError::busy));
    EXPECT_EQ(rig.queue.pendingCount(), 2);
    rig.runAll();
    EXPECT_EQ(rig.fetched, (QList<ThumbnailKey>{thumbKey(u"R"), thumbKey(u"C"), thumbKey(u"B")}));
    EXPECT_EQ(answeredBytes(running), QByteArray("r"));
    EXPECT_EQ(answeredBytes(c), QByteArray("c"));
    EXPECT_EQ(answeredBytes(b), QByteArray("b"));
    EXPECT_EQ(rig.queue.cachedCount(), 3);
    EXPECT_EQ(rig.queue.pendingCount(), 0);
}

TEST(ThumbnailQueueTest, AWaitingBoundBelowOneIsOne)
{
    for (const qint64 bound : {qint64(0), qint64(-5), std::numeric_limits<qint64>::min()}) {
        QueueRig rig(bound);
        EXPECT_EQ(rig.queue.maxPending(), 1);
        const auto running = rig.queue.thumbnail(thumbKey(u"R"), u"x"_qs);
        const auto a = rig.queue.thumbnail(thumbKey(u"A"), u"x"_qs);
        const auto b = rig.queue.thumbnail(thumbKey(u"B"), u"x"_qs);
        EXPECT_EQ(failureOf(a), ThumbnailFailure(PhoneError::busy));
        rig.runAll();
        EXPECT_TRUE(b.isFinished());
    }
}

// Cancelling by request fails that request's waiting entries in their order, keeps the others' order, and leaves
// the running fetch alone: it is delivered and cached.
TEST(ThumbnailQueueTest, CancelByRequest)
{
    QueueRig rig;
    rig.answers.insert(thumbKey(u"R"), QByteArray("r"));
    QList<QString> order;
    const auto running = rig.queue.thumbnail(thumbKey(u"R"), u"lote 1"_qs);
    QList<QFuture<ThumbnailAnswer>> futures;
    const QList<std::pair<const char16_t*, QString>> requests{
        {u"A", u"lote 1"_qs}, {u"B", u"lote 2"_qs}, {u"C", u"lote 1"_qs}, {u"D", u"lote 2"_qs}};
    for (const auto& [name, request] : requests) {
        futures.append(rig.queue.thumbnail(thumbKey(name), request));
        futures.back().then([&order, name = QString::fromUtf16(name)](const ThumbnailAnswer&) { order.append(name); });
    }
    rig.queue.cancel(u"lote 1"_qs);
    EXPECT_EQ(order, (QList<QString>{u"A"_qs, u"C"_qs}));
    EXPECT_EQ(failureOf(futures[0]), ThumbnailFailure(Cancelled{}));
    EXPECT_EQ(failureOf(futures[2]), ThumbnailFailure(Cancelled{}));
    EXPECT_EQ(rig.queue.pendingCount(), 2);
    rig.queue.cancel(u"nenhum"_qs);
    EXPECT_EQ(rig.queue.pendingCount(), 2);
    rig.runAll();
    EXPECT_EQ(answeredBytes(running), QByteArray("r"));
    EXPECT_EQ(rig.fetched, (QList<ThumbnailKey>{thumbKey(u"R"), thumbKey(u"D"), thumbKey(u"B")}));
    EXPECT_EQ(rig.queue.cachedCount(), 3);
}

// An invalidation while a fetch runs: its caller gets the bytes, the cache stays empty, waiting ones fetch anew.
TEST(ThumbnailQueueTest, InvalidationDuringAFetch)
{
    QueueRig rig;
    rig.answers.insert(thumbKey(u"A"), QByteArray("a"));
    rig.beforeReturning = [&] { rig.queue.invalidate(); };
    const auto a = rig.queue.thumbnail(thumbKey(u"A"), u"1"_qs);
    const auto again = rig.queue.thumbnail(thumbKey(u"A"), u"1"_qs);
    rig.runOne();
    EXPECT_EQ(answeredBytes(a), QByteArray("a"));
    EXPECT_EQ(rig.queue.cachedCount(), 0);
    rig.beforeReturning = nullptr;
    rig.runAll();
    EXPECT_EQ(answeredBytes(again), QByteArray("a"));
    EXPECT_EQ(rig.fetched.size(), 2);
    EXPECT_EQ(rig.queue.cachedCount(), 1);
}

// Two waiters of one key cost one device request; a cache hit answers even with a full waiting list.
TEST(ThumbnailQueueTest, OneFetchForTwoWaitersAndHitsBypassTheList)
{
    QueueRig rig(1);
    rig.answers.insert(thumbKey(u"A"), QByteArray("a"));
    const auto first = rig.queue.thumbnail(thumbKey(u"A"), u"1"_qs);
    const auto second = rig.queue.thumbnail(thumbKey(u"A"), u"2"_qs);
    rig.runAll();
    EXPECT_EQ(rig.fetched.size(), 1);
    EXPECT_EQ(answeredBytes(second), QByteArray("a"));

    const auto running = rig.queue.thumbnail(thumbKey(u"X"), u"3"_qs);
    const auto waiting = rig.queue.thumbnail(thumbKey(u"Y"), u"3"_qs);
    const auto hit = rig.queue.thumbnail(thumbKey(u"A"), u"4"_qs);
    EXPECT_EQ(answeredBytes(hit), QByteArray("a"));
    EXPECT_FALSE(waiting.isFinished());
    EXPECT_EQ(rig.queue.pendingCount(), 1);
    rig.runAll();
    // X and Y have no thumbnail: remembered, so they cost no second request.
    EXPECT_EQ(answeredBytes(waiting), std::nullopt);
    const auto remembered = rig.queue.thumbnail(thumbKey(u"Y"), u"5"_qs);
    EXPECT_EQ(answeredBytes(remembered), std::nullopt);
    EXPECT_EQ(rig.fetched.size(), 3);
}

// A fetch's error reaches its caller, is not cached, and the queue goes on.
TEST(ThumbnailQueueTest, AFetchErrorIsNotCached)
{
    QueueRig rig;
    rig.failures.insert(thumbKey(u"A"), PhoneError::disconnected);
    rig.answers.insert(thumbKey(u"B"), QByteArray("b"));
    const auto a = rig.queue.thumbnail(thumbKey(u"A"), u"1"_qs);
    const auto b = rig.queue.thumbnail(thumbKey(u"B"), u"1"_qs);
    rig.runAll();
    EXPECT_EQ(failureOf(a), ThumbnailFailure(PhoneError::disconnected));
    EXPECT_EQ(answeredBytes(b), QByteArray("b"));
    EXPECT_EQ(rig.queue.cachedCount(), 1);
    rig.failures.clear();
    (void)rig.queue.thumbnail(thumbKey(u"A"), u"1"_qs);
    rig.runAll();
    EXPECT_EQ(rig.fetched.size(), 3);
}

// Data larger than the cache's byte limit reaches its caller and is not kept.
TEST(ThumbnailQueueTest, DataLargerThanTheCacheStillReachesItsCaller)
{
    QueueRig rig(4, 8, 4);
    rig.answers.insert(thumbKey(u"A"), QByteArray(5, 'a'));
    const auto a = rig.queue.thumbnail(thumbKey(u"A"), u"1"_qs);
    rig.runAll();
    EXPECT_EQ(answeredBytes(a), QByteArray(5, 'a'));
    EXPECT_EQ(rig.queue.cachedCount(), 0);
}

// Destroying the queue calls the waiting requests off: every future resolves once.
TEST(ThumbnailQueueTest, DestructionResolvesTheWaiting)
{
    std::deque<std::function<void()>> jobs;
    QFuture<ThumbnailAnswer> running;
    QFuture<ThumbnailAnswer> waiting;
    {
        ThumbnailQueue queue(
            4, ThumbnailCache(4, 100),
            [](const ThumbnailKey&, std::stop_token stop) -> Expected<std::optional<QByteArray>, PhoneError> {
                if (stop.stop_requested())
                    return Unexpected(PhoneError::unknown);
                return std::optional<QByteArray>(QByteArray("x"));
            },
            [&](std::function<void()> job) { jobs.push_back(std::move(job)); });
        running = queue.thumbnail(thumbKey(u"A"), u"1"_qs);
        waiting = queue.thumbnail(thumbKey(u"B"), u"1"_qs);
    }
    EXPECT_EQ(failureOf(waiting), ThumbnailFailure(Cancelled{}));
    ASSERT_EQ(jobs.size(), 1u);
    jobs.front()();  // the fetch under way still ends, asked to stop
    EXPECT_EQ(failureOf(running), ThumbnailFailure(PhoneError::unknown));
}

}  // namespace
}  // namespace qv::phonescore
