#include "ExplorerImageIO/ThumbnailStore.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stop_token>
#include <tuple>
#include <vector>

#include <QFutureWatcher>
#include <QPromise>

#include "ExplorerCore/FilePath.h"
#include "ExplorerImageIO/ThumbnailGenerating.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorer {

namespace {

struct Key {
    QString path;
    std::optional<WallClock::time_point> modified;
    double size = 0;

    bool operator<(const Key& other) const
    {
        return std::tie(path, modified, size) < std::tie(other.path, other.modified, other.size);
    }
};

struct Entry {
    QImage image;
    qint64 bytes = 0;
    quint64 lastUse = 0;
};

using Request = std::shared_ptr<QPromise<QImage>>;

void answer(const std::vector<Request>& requests, const QImage& image)
{
    for (const auto& request : requests) {
        request->addResult(image);
        request->finish();
    }
}

}  // namespace

struct ThumbnailStore::Generation {
    Key key;
    QString path;
    double size = 0;
    quint64 epoch = 0;
    // Requests counted against this generation; each cancellation takes one off.
    int interested = 0;
    std::vector<Request> requests;
    std::stop_source stop;
    bool running = false;
};

struct ThumbnailStore::State {
    std::shared_ptr<ThumbnailGenerating> generator;
    int limit = 0;
    qint64 maxBytes = 0;
    int maxConcurrentGenerations = 1;

    mutable std::mutex mutex;
    qint64 totalBytes = 0;
    std::map<Key, Entry> entries;
    quint64 clock = 0;
    std::map<Key, std::shared_ptr<Generation>> inFlight;
    quint64 epoch = 0;
    int activeGenerations = 0;
    std::vector<std::shared_ptr<Generation>> waitingForSlot;

    // Under the mutex.
    void store(const QImage& image, const Key& key)
    {
        ++clock;
        const qint64 cost = image.isNull() ? 0 : qint64(image.bytesPerLine()) * image.height();
        auto [it, inserted] = entries.try_emplace(key);
        if (!inserted)
            totalBytes -= it->second.bytes;
        it->second = Entry{image, cost, clock};
        totalBytes += cost;
        // The newest entry has the largest clock, so it goes last: one entry always stays.
        while (entries.size() > 1 && (qint64(entries.size()) > limit || totalBytes > maxBytes)) {
            auto oldest = entries.begin();
            for (auto candidate = entries.begin(); candidate != entries.end(); ++candidate)
                if (candidate->second.lastUse < oldest->second.lastUse)
                    oldest = candidate;
            totalBytes -= oldest->second.bytes;
            entries.erase(oldest);
        }
    }

    static void start(const std::shared_ptr<State>& state, std::shared_ptr<Generation> generation)
    {
        ioThreadPool().start([state, generation = std::move(generation)] { run(state, generation); });
    }

    // On the pool: once a generation holds a slot it asks the generator, even when dropped meanwhile.
    static void run(const std::shared_ptr<State>& state, const std::shared_ptr<Generation>& generation)
    {
        QImage image;
        try {
            image = state->generator->thumbnail(generation->path, generation->size, generation->stop.get_token());
        } catch (...) {
            image = QImage();
        }
        std::shared_ptr<Generation> next;
        std::vector<Request> requests;
        {
            std::lock_guard lock(state->mutex);
            // A freed slot passes straight to the newest waiter.
            if (!state->waitingForSlot.empty()) {
                next = state->waitingForSlot.back();
                state->waitingForSlot.pop_back();
                next->running = true;
            } else {
                --state->activeGenerations;
            }
            const auto it = state->inFlight.find(generation->key);
            if (it != state->inFlight.end() && it->second == generation)
                state->inFlight.erase(it);
            requests = std::move(generation->requests);
            generation->requests.clear();
            const bool wanted = std::any_of(requests.begin(), requests.end(),
                                            [](const Request& r) { return !r->future().isCanceled(); });
            if (generation->epoch == state->epoch && wanted)
                state->store(image, generation->key);
        }
        if (next)
            start(state, std::move(next));
        answer(requests, image);
    }
};

ThumbnailStore::ThumbnailStore(std::shared_ptr<ThumbnailGenerating> generator, int limit, qint64 maxBytes,
                               int maxConcurrentGenerations, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->generator = std::move(generator);
    m_state->limit = limit;
    m_state->maxBytes = maxBytes;
    m_state->maxConcurrentGenerations = std::max(1, maxConcurrentGenerations);
}

ThumbnailStore::~ThumbnailStore()
{
    clear();
}

QFuture<QImage> ThumbnailStore::request(const FileEntry& entry, double size)
{
    if (!std::isfinite(size) || size <= 0)
        return QtFuture::makeReadyFuture(QImage());
    Key key{FilePath::normalize(entry.id), entry.modified, size};
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    QFuture<QImage> future = promise->future();
    std::shared_ptr<Generation> generation;
    bool startNow = false;
    {
        std::lock_guard lock(m_state->mutex);
        if (const auto hit = m_state->entries.find(key); hit != m_state->entries.end()) {
            hit->second.lastUse = ++m_state->clock;
            return QtFuture::makeReadyFuture(hit->second.image);
        }
        if (const auto running = m_state->inFlight.find(key); running != m_state->inFlight.end()) {
            generation = running->second;
        } else {
            generation = std::make_shared<Generation>();
            generation->key = key;
            generation->path = entry.id;
            generation->size = size;
            generation->epoch = m_state->epoch;
            m_state->inFlight.emplace(key, generation);
            if (m_state->activeGenerations < m_state->maxConcurrentGenerations) {
                ++m_state->activeGenerations;
                generation->running = true;
                startNow = true;
            } else {
                m_state->waitingForSlot.push_back(generation);
            }
        }
        generation->interested += 1;
        generation->requests.push_back(promise);
    }
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::canceled, this, [this, weak = std::weak_ptr<Generation>(generation)] {
        if (const auto cancelled = weak.lock())
            abandon(cancelled);
    });
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    if (startNow)
        State::start(m_state, generation);
    return future;
}

void ThumbnailStore::abandon(const std::shared_ptr<Generation>& generation)
{
    std::vector<Request> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        const auto it = m_state->inFlight.find(generation->key);
        if (it == m_state->inFlight.end() || it->second != generation)
            return;
        generation->interested -= 1;
        if (generation->interested > 0)
            return;
        m_state->inFlight.erase(it);
        if (generation->running) {
            generation->stop.request_stop();
        } else {
            // Still queued: it ends without asking the generator.
            std::erase(m_state->waitingForSlot, generation);
            dropped = std::move(generation->requests);
            generation->requests.clear();
        }
    }
    answer(dropped, QImage());
}

void ThumbnailStore::clear()
{
    std::vector<Request> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->entries.clear();
        m_state->totalBytes = 0;
        ++m_state->epoch;
        for (auto& [key, generation] : m_state->inFlight) {
            if (generation->running) {
                generation->stop.request_stop();
                continue;
            }
            std::erase(m_state->waitingForSlot, generation);
            std::move(generation->requests.begin(), generation->requests.end(), std::back_inserter(dropped));
            generation->requests.clear();
        }
        m_state->inFlight.clear();
    }
    answer(dropped, QImage());
}

int ThumbnailStore::runningGenerations() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->activeGenerations;
}

int ThumbnailStore::waitingGenerations() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->waitingForSlot.size());
}

int ThumbnailStore::count() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->entries.size());
}

qint64 ThumbnailStore::bytes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->totalBytes;
}

}  // namespace qv::explorer
