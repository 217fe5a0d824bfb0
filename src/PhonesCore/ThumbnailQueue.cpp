#include "PhonesCore/ThumbnailQueue.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include <QPromise>

#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::phonescore {

namespace {

struct ThumbnailWaiter {
    ThumbnailKey key;
    QString request;
    QPromise<ThumbnailAnswer> promise;
};

void answerThumbnail(QPromise<ThumbnailAnswer>& promise, ThumbnailAnswer answer)
{
    promise.addResult(std::move(answer));
    promise.finish();
}

}  // namespace

struct ThumbnailQueue::State {
    qint64 maxPending = 1;
    Fetch fetch;
    Runner runner;
    std::stop_source stop;

    mutable std::mutex mutex;
    ThumbnailCache cache{0, 0};
    std::deque<ThumbnailWaiter> pending;  // arrival order
    bool running = false;
    quint64 generation = 0;

    // Under the lock: takes the newest waiting request when nothing runs.
    std::optional<ThumbnailWaiter> nextLocked()
    {
        if (running || pending.empty())
            return std::nullopt;
        running = true;
        ThumbnailWaiter newest = std::move(pending.back());
        pending.pop_back();
        return newest;
    }

    static void dispatch(const std::shared_ptr<State>& self, std::optional<ThumbnailWaiter> waiter)
    {
        if (!waiter)
            return;
        // QPromise is move-only and std::function wants a copyable job: the waiter travels in a shared box.
        auto box = std::make_shared<ThumbnailWaiter>(std::move(*waiter));
        self->runner([self, box] { runOne(self, std::move(*box)); });
    }

    static void runOne(const std::shared_ptr<State>& self, ThumbnailWaiter waiter)
    {
        std::optional<std::optional<QByteArray>> cached;
        quint64 noted = 0;
        {
            std::lock_guard lock(self->mutex);
            cached = self->cache.value(waiter.key);
            noted = self->generation;
        }
        ThumbnailAnswer answer;
        if (cached) {
            // An earlier fetch of the same key has just filled it: no second round trip to the device.
            answer = std::move(*cached);
        } else {
            auto fetched = self->fetch(waiter.key, self->stop.get_token());
            if (fetched) {
                std::lock_guard lock(self->mutex);
                if (self->generation == noted)
                    self->cache.store(*fetched, waiter.key);
                answer = std::move(*fetched);
            } else {
                answer = Unexpected(ThumbnailFailure(fetched.error()));
            }
        }
        answerThumbnail(waiter.promise, std::move(answer));
        std::optional<ThumbnailWaiter> next;
        {
            std::lock_guard lock(self->mutex);
            self->running = false;
            next = self->nextLocked();
        }
        dispatch(self, std::move(next));
    }
};

ThumbnailQueue::ThumbnailQueue(qint64 maxPending, ThumbnailCache cache, Fetch fetch, Runner runner)
    : m_state(std::make_shared<State>())
{
    m_state->maxPending = std::max<qint64>(maxPending, 1);
    m_state->cache = std::move(cache);
    m_state->fetch = std::move(fetch);
    m_state->runner =
        runner ? std::move(runner) : Runner([](std::function<void()> job) { ioThreadPool().start(std::move(job)); });
}

ThumbnailQueue::~ThumbnailQueue()
{
    m_state->stop.request_stop();
    std::deque<ThumbnailWaiter> left;
    {
        std::lock_guard lock(m_state->mutex);
        left.swap(m_state->pending);
    }
    for (ThumbnailWaiter& waiter : left)
        answerThumbnail(waiter.promise, Unexpected(ThumbnailFailure(Cancelled{})));
}

QFuture<ThumbnailAnswer> ThumbnailQueue::thumbnail(const ThumbnailKey& key, const QString& request)
{
    QPromise<ThumbnailAnswer> promise;
    promise.start();
    QFuture<ThumbnailAnswer> future = promise.future();
    std::optional<ThumbnailWaiter> pushedOut;
    std::optional<ThumbnailWaiter> next;
    {
        std::lock_guard lock(m_state->mutex);
        if (auto cached = m_state->cache.value(key)) {
            answerThumbnail(promise, std::move(*cached));
            return future;
        }
        if (qint64(m_state->pending.size()) >= m_state->maxPending) {
            pushedOut.emplace(std::move(m_state->pending.front()));
            m_state->pending.pop_front();
        }
        m_state->pending.push_back(ThumbnailWaiter{key, request, std::move(promise)});
        next = m_state->nextLocked();
    }
    if (pushedOut)
        answerThumbnail(pushedOut->promise, Unexpected(ThumbnailFailure(PhoneError::busy)));
    State::dispatch(m_state, std::move(next));
    return future;
}

void ThumbnailQueue::cancel(const QString& request)
{
    std::vector<ThumbnailWaiter> called;
    {
        std::lock_guard lock(m_state->mutex);
        std::deque<ThumbnailWaiter> kept;
        for (ThumbnailWaiter& waiter : m_state->pending) {
            if (waiter.request == request)
                called.push_back(std::move(waiter));
            else
                kept.push_back(std::move(waiter));
        }
        m_state->pending.swap(kept);
    }
    for (ThumbnailWaiter& waiter : called)
        answerThumbnail(waiter.promise, Unexpected(ThumbnailFailure(Cancelled{})));
}

void ThumbnailQueue::invalidate()
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->generation;
    m_state->cache.removeAll();
}

qint64 ThumbnailQueue::pendingCount() const
{
    std::lock_guard lock(m_state->mutex);
    return qint64(m_state->pending.size());
}

qint64 ThumbnailQueue::cachedCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->cache.count();
}

qint64 ThumbnailQueue::maxPending() const
{
    return m_state->maxPending;
}

}  // namespace qv::phonescore
