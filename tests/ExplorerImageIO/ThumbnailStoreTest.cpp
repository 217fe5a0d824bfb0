#include <QCoreApplication>
#include <QFutureWatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ExplorerImageIO/FakeThumbnailGenerator.h"
#include "ExplorerImageIO/ThumbnailStore.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

constexpr auto kBound = 5s;

FileEntry entry(const QString& path, int modifiedSeconds = 100)
{
    FileEntry e;
    e.id = path;
    e.name = path.section(u'/', -1);
    e.modified = qv::WallClock::time_point(std::chrono::seconds(modifiedSeconds));
    return e;
}

// Waits, with a bound, until the future has finished (results or cancelled); the event loop runs meanwhile, so
// cancellations reach the store.
bool settles(const QFuture<QImage>& future)
{
    if (future.isFinished())
        return true;
    QFutureWatcher<QImage> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    return finished.count() > 0 || finished.wait(int(std::chrono::milliseconds(kBound).count()));
}

QImage awaited(const QFuture<QImage>& future)
{
    EXPECT_TRUE(settles(future));
    EXPECT_FALSE(future.isCanceled());
    return future.isFinished() && !future.isCanceled() ? future.result() : QImage();
}

void cancel(QFuture<QImage> future)
{
    future.cancel();
    // The store hears of it on its thread.
    QCoreApplication::processEvents();
}

class ThumbnailStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeThumbnailGenerator> generator = std::make_shared<FakeThumbnailGenerator>();

    std::unique_ptr<ThumbnailStore> makeStore(int limit = 100, qint64 maxBytes = 1 << 20, int slots = 4)
    {
        return std::make_unique<ThumbnailStore>(generator, limit, maxBytes, slots);
    }
    bool held(int count) { return generator->waitForHeld(count, kBound); }
};

TEST_F(ThumbnailStoreTest, OverlappingRequestsShareOneGenerationAndThenHitTheCache)
{
    auto store = makeStore();
    generator->setHoldsCalls(true);
    const auto first = store->request(entry("/a.png"), 64);
    const auto second = store->request(entry("/a.png/"), 64);  // the same item, normalized
    ASSERT_TRUE(held(1));
    generator->releaseHeld();
    const QImage a = awaited(first);
    const QImage b = awaited(second);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(generator->callCount("/a.png"), 1);

    const auto third = store->request(entry("/a.png"), 64);
    EXPECT_TRUE(third.isFinished());
    EXPECT_EQ(awaited(third).cacheKey(), a.cacheKey());
    EXPECT_EQ(generator->callCount("/a.png"), 1);
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(store->runningGenerations(), 0);
}

TEST_F(ThumbnailStoreTest, SizeAndModificationDateMakeSeparateKeys)
{
    auto store = makeStore();
    ASSERT_FALSE(awaited(store->request(entry("/a.png", 100), 64)).isNull());
    struct Case {
        const char* name;
        FileEntry entry;
        double size;
        int calls;
    };
    const Case cases[] = {
        {"same key", entry("/a.png", 100), 64, 1},
        {"half a point smaller", entry("/a.png", 100), 63.5, 2},
        {"modified later", entry("/a.png", 101), 64, 3},
        {"without a date",
         [] {
             auto e = entry("/a.png");
             e.modified.reset();
             return e;
         }(),
         64, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(awaited(store->request(c.entry, c.size)).isNull());
        EXPECT_EQ(generator->callCount("/a.png"), c.calls);
    }
    EXPECT_EQ(store->count(), 4);
}

// A freed slot goes to the newest waiter; fewer than one slot means one.
TEST_F(ThumbnailStoreTest, FreedSlotGoesToTheNewestWaiter)
{
    for (const int slots : {1, 0, -3}) {
        SCOPED_TRACE(slots);
        generator = std::make_shared<FakeThumbnailGenerator>();
        generator->setHoldsCalls(true);
        auto store = makeStore(100, 1 << 20, slots);
        const auto a = store->request(entry("/A"), 32);
        const auto b = store->request(entry("/B"), 32);
        const auto c = store->request(entry("/C"), 32);
        ASSERT_TRUE(held(1));
        EXPECT_EQ(store->runningGenerations(), 1);
        EXPECT_EQ(store->waitingGenerations(), 2);
        EXPECT_EQ(generator->callOrder(), QStringList{"/A"});
        ASSERT_TRUE(generator->releaseOldest());
        awaited(a);
        ASSERT_TRUE(held(1));
        EXPECT_EQ(generator->callOrder(), (QStringList{"/A", "/C"}));
        generator->releaseHeld();
        awaited(c);
        awaited(b);
        EXPECT_EQ(generator->callOrder(), (QStringList{"/A", "/C", "/B"}));
        EXPECT_EQ(store->runningGenerations(), 0);
        EXPECT_EQ(store->waitingGenerations(), 0);
    }
}

TEST_F(ThumbnailStoreTest, EvictsLeastRecentlyUsedAndAlwaysKeepsTheNewest)
{
    generator->setImageSide(8);  // 8 × 4 bytes a line, 8 lines
    {
        SCOPED_TRACE("limit 0");
        auto store = makeStore(0);
        for (const char* path : {"/1", "/2", "/3"}) {
            awaited(store->request(entry(path), 16));
            EXPECT_EQ(store->count(), 1);
        }
        awaited(store->request(entry("/3"), 16));
        EXPECT_EQ(generator->callCount("/3"), 1);  // the newest stayed
    }
    {
        SCOPED_TRACE("one image over the byte budget");
        auto store = makeStore(100, 100);
        awaited(store->request(entry("/big"), 16));
        EXPECT_EQ(store->count(), 1);
        EXPECT_EQ(store->bytes(), 256);
        awaited(store->request(entry("/next"), 16));
        EXPECT_EQ(store->count(), 1);
        awaited(store->request(entry("/next"), 16));
        EXPECT_EQ(generator->callCount("/next"), 1);
        awaited(store->request(entry("/big"), 16));
        EXPECT_EQ(generator->callCount("/big"), 2);
    }
    {
        SCOPED_TRACE("limit 2, a hit refreshes");
        auto store = makeStore(2);
        awaited(store->request(entry("/a"), 16));
        awaited(store->request(entry("/b"), 16));
        awaited(store->request(entry("/a"), 16));  // hit: /b is now the oldest
        awaited(store->request(entry("/c"), 16));
        EXPECT_EQ(store->count(), 2);
        EXPECT_EQ(store->bytes(), 512);
        awaited(store->request(entry("/a"), 16));
        EXPECT_EQ(generator->callCount("/a"), 1);
        awaited(store->request(entry("/b"), 16));
        EXPECT_EQ(generator->callCount("/b"), 2);
    }
}

TEST_F(ThumbnailStoreTest, MissingThumbnailIsCachedUntilClear)
{
    auto store = makeStore();
    generator->setReturnsNil(true);
    EXPECT_TRUE(awaited(store->request(entry("/doc.pdf"), 64)).isNull());
    EXPECT_TRUE(awaited(store->request(entry("/doc.pdf"), 64)).isNull());
    EXPECT_EQ(generator->callCount("/doc.pdf"), 1);
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(store->bytes(), 0);
    store->clear();
    EXPECT_TRUE(awaited(store->request(entry("/doc.pdf"), 64)).isNull());
    EXPECT_EQ(generator->callCount("/doc.pdf"), 2);
}

TEST_F(ThumbnailStoreTest, CancellingOneOfTwoRequestsKeepsTheGeneration)
{
    auto store = makeStore();
    generator->setHoldsCalls(true);
    const auto cancelled = store->request(entry("/a"), 64);
    const auto kept = store->request(entry("/a"), 64);
    ASSERT_TRUE(held(1));
    cancel(cancelled);
    generator->releaseHeld();
    EXPECT_FALSE(awaited(kept).isNull());
    EXPECT_TRUE(cancelled.isCanceled());
    // The request that stayed cached the image.
    EXPECT_TRUE(store->request(entry("/a"), 64).isFinished());
    EXPECT_EQ(generator->callCount("/a"), 1);
}

TEST_F(ThumbnailStoreTest, CancellingEveryRequestDropsTheGeneration)
{
    {
        SCOPED_TRACE("still waiting for a slot: the generator is never asked");
        generator->setHoldsCalls(true);
        auto store = makeStore(100, 1 << 20, 1);
        const auto running = store->request(entry("/a"), 64);
        ASSERT_TRUE(held(1));
        const auto first = store->request(entry("/b"), 64);
        const auto second = store->request(entry("/b"), 64);
        EXPECT_EQ(store->waitingGenerations(), 1);
        cancel(first);
        EXPECT_EQ(store->waitingGenerations(), 1);
        cancel(second);
        EXPECT_EQ(store->waitingGenerations(), 0);
        generator->releaseHeld();
        awaited(running);
        EXPECT_EQ(generator->callCount("/b"), 0);
        EXPECT_EQ(store->runningGenerations(), 0);
        // The key left the running table: a new request starts a new generation.
        EXPECT_FALSE(awaited(store->request(entry("/b"), 64)).isNull());
        EXPECT_EQ(generator->callCount("/b"), 1);
    }
    {
        SCOPED_TRACE("running: asked to stop, nothing cached");
        generator = std::make_shared<FakeThumbnailGenerator>();
        generator->setDelay(std::chrono::hours(1));  // only a stop ends it in time
        auto store = makeStore();
        const auto first = store->request(entry("/a"), 64);
        const auto second = store->request(entry("/a"), 64);
        cancel(first);
        cancel(second);
        EXPECT_TRUE(settles(first));
        EXPECT_TRUE(settles(second));
        EXPECT_EQ(generator->callCount("/a"), 1);
        EXPECT_EQ(store->count(), 0);
        EXPECT_EQ(store->runningGenerations(), 0);
    }
}

TEST_F(ThumbnailStoreTest, CancelledRequestCachesNothing)
{
    auto store = makeStore();
    generator->setHoldsCalls(true);
    const auto request = store->request(entry("/a"), 64);
    ASSERT_TRUE(held(1));
    cancel(request);
    generator->releaseHeld();
    EXPECT_TRUE(settles(request));
    EXPECT_EQ(store->count(), 0);
    EXPECT_FALSE(awaited(store->request(entry("/a"), 64)).isNull());
    EXPECT_EQ(generator->callCount("/a"), 2);
}

TEST_F(ThumbnailStoreTest, ClearWhileGeneratingAnswersButCachesNothing)
{
    auto store = makeStore(100, 1 << 20, 1);
    generator->setHoldsCalls(true);
    const auto running = store->request(entry("/a"), 64);
    ASSERT_TRUE(held(1));
    const auto queued = store->request(entry("/b"), 64);
    store->clear();
    // The queued generation ends without asking; the running one still answers its request.
    EXPECT_TRUE(awaited(queued).isNull());
    generator->releaseHeld();
    EXPECT_FALSE(awaited(running).isNull());
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(generator->callCount("/b"), 0);
    EXPECT_FALSE(awaited(store->request(entry("/a"), 64)).isNull());
    EXPECT_EQ(generator->callCount("/a"), 2);
    EXPECT_EQ(store->runningGenerations(), 0);
}

TEST_F(ThumbnailStoreTest, SizeThatIsNoNumberAsksNobody)
{
    auto store = makeStore();
    for (const double size : {0.0, -4.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(awaited(store->request(entry("/a"), size)).isNull());
    }
    EXPECT_EQ(generator->callCount("/a"), 0);
    EXPECT_EQ(store->count(), 0);
}

}  // namespace
