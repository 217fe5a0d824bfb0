#include "ExplorerApp/SearchSession.h"

#include <coroutine>
#include <mutex>
#include <optional>

#include <QCoro/QCoroTask>
#include <QTimer>

#include "ExplorerCore/ScanEngine.h"
#include "ExplorerCore/SpotlightEngine.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorerapp {

using explorer::SearchEngineKind;
using explorer::SearchHit;
using explorer::SearchProgress;
using explorer::SearchQuery;

QString SearchOutcome::text() const
{
    switch (kind) {
    case Kind::completed:
        return QStringLiteral("completed(%1)").arg(count);
    case Kind::truncated:
        return QStringLiteral("truncated(%1)").arg(count);
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::failed:
        break;
    }
    return QStringLiteral("failed");
}

QString engineKindText(const SearchEngineKind& kind)
{
    if (const auto reason = kind.scanReason())
        return QStringLiteral("scan(%1)").arg(qv::rawString(*reason));
    return QStringLiteral("spotlight");
}

/// The engine's latest progress, written on the engine's thread and taken on the window's.
class SearchSession::ProgressBox final {
public:
    void store(const SearchProgress& progress)
    {
        std::lock_guard lock(m_mutex);
        m_value = progress;
    }
    std::optional<SearchProgress> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_value, std::nullopt);
    }

private:
    std::mutex m_mutex;
    std::optional<SearchProgress> m_value;
};

/// Hits from the engine's thread to the window's, and how the run ended. Once closed, the engine is told that
/// nobody reads any more. Lives on the window's thread; the last owner may be the engine's job, so it is deleted
/// later, and wake-ups still queued for it are dropped with it.
namespace searchsession {

class HitChannel final : public QObject {
public:
    using Result = Expected<void, explorer::SearchFailure>;
    struct Batch {
        QList<SearchHit> hits;
        std::optional<Result> end;
    };

    /// Suspends the reading coroutine until the engine has pushed or ended since the last `take`. The channel
    /// holds the coroutine only while it waits and lets go before resuming it, so a wake-up that comes late, or
    /// twice, never reaches a coroutine that has moved on or finished.
    class Arrival final {
    public:
        explicit Arrival(HitChannel& channel) : m_channel(channel) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> reader) noexcept { m_channel.m_reader = reader; }
        void await_resume() const noexcept {}

    private:
        HitChannel& m_channel;
    };

    static std::shared_ptr<HitChannel> make()
    {
        return std::shared_ptr<HitChannel>(new HitChannel, [](HitChannel* c) { c->deleteLater(); });
    }

    bool push(const SearchHit& hit)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return false;
            m_hits.append(hit);
        }
        wake();
        return true;
    }
    void end(Result result)
    {
        {
            std::lock_guard lock(m_mutex);
            m_end = std::move(result);
        }
        wake();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    Batch take()
    {
        std::lock_guard lock(m_mutex);
        Batch batch{std::exchange(m_hits, {}), m_end};
        return batch;
    }
    /// Window's thread only. Every push or end after the last `take` queues a wake-up, so none is missed.
    Arrival arrival() { return Arrival(*this); }

private:
    HitChannel() = default;
    void wake()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_wakePending)
                return;
            m_wakePending = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                {
                    std::lock_guard lock(m_mutex);
                    m_wakePending = false;
                }
                if (const std::coroutine_handle<> reader = std::exchange(m_reader, nullptr))
                    reader.resume();
            },
            Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    QList<SearchHit> m_hits;
    std::optional<Result> m_end;
    bool m_closed = false;
    bool m_wakePending = false;
    /// The coroutine waiting in `arrival`; window's thread only.
    std::coroutine_handle<> m_reader;
};

}  // namespace searchsession

using searchsession::HitChannel;

namespace {

void sessionSingleShot(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds(0)));
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(fire));
}

bool isBlankQuery(const QString& text)
{
    return text.trimmed().isEmpty();
}

}  // namespace

SearchSession::Engines SearchSession::systemEngines(std::shared_ptr<const explorer::FileSystemService> fs)
{
    return Engines{[fs](const SearchEngineKind& kind) -> std::shared_ptr<const explorer::SearchEngine> {
                       if (kind.isSpotlight())
                           return std::make_shared<explorer::SpotlightEngine>(fs);
                       return std::make_shared<explorer::ScanEngine>(fs);
                   },
                   false};
}

SearchSession::SearchSession(std::shared_ptr<const explorer::FileSystemService> fs, QObject* parent)
    : SearchSession(systemEngines(std::move(fs)), Timing{}, parent)
{
}

SearchSession::SearchSession(Engines engines, Timing timing, QObject* parent)
    : QObject(parent), m_engines(std::move(engines)), m_timing(std::move(timing))
{
    if (!m_timing.now)
        m_timing.now = systemSteadyNow();
    if (!m_timing.schedule)
        m_timing.schedule = sessionSingleShot;
}

SearchSession::~SearchSession()
{
    // The running coroutine sees the session gone once its engine answers the stop.
    ++m_generation;
    m_job.requestStop();
}

void SearchSession::request(const SearchQuery& query)
{
    stop();
    if (isBlankQuery(query.text))
        return;
    const quint64 generation = m_generation;
    m_timing.schedule(m_timing.debounce, this, [this, generation, query] {
        if (isCurrent(generation) && !m_searching)
            start(query);
    });
}

void SearchSession::stop()
{
    ++m_generation;
    ++m_attempt;
    m_searching = false;
    m_job.requestStop();
}

void SearchSession::start(const SearchQuery& query)
{
    m_searching = true;
    (void)search(QPointer(this), query, m_generation);
}

QCoro::Task<void> SearchSession::search(QPointer<SearchSession> self, SearchQuery query, quint64 generation)
{
    SearchEngineKind kind = query.engineKind(self->m_engines.spotlightAvailable);
    Q_EMIT self->began(kind);
    for (;;) {
        if (!self)
            co_return;
        const Attempt attempt = co_await consume(self, query, kind, generation);
        if (!self || !self->isCurrent(generation))
            co_return;
        switch (attempt.end) {
        case AttemptEnd::finished:
            self->finish(attempt.outcome, generation);
            co_return;
        case AttemptEnd::superseded:
            co_return;
        case AttemptEnd::needsFallback:
            break;
        }
        if (!kind.isSpotlight()) {
            self->finish(SearchOutcome::failed(), generation);
            co_return;
        }
        Q_EMIT self->resultsDelivered({});
        if (!self || !self->isCurrent(generation))
            co_return;
        kind = SearchEngineKind::scan(explorer::ScanReason::spotlightUnavailable);
        Q_EMIT self->began(kind);
    }
}

QCoro::Task<SearchSession::Attempt> SearchSession::consume(QPointer<SearchSession> self, SearchQuery query,
                                                           SearchEngineKind kind, quint64 generation)
{
    auto box = std::make_shared<ProgressBox>();
    const quint64 attemptID = ++self->m_attempt;
    self->pump(generation, attemptID, box);

    auto engine = self->m_engines.make ? self->m_engines.make(kind) : nullptr;
    if (!engine)
        co_return ended(self, attemptID, {AttemptEnd::finished, SearchOutcome::failed()});
    auto channel = HitChannel::make();
    SteadyClock::time_point lastDelivery = self->m_timing.now();
    self->m_job = runIo([engine, query, channel, box](std::stop_token stop) {
        auto result = engine->run(
            query, [&channel](const SearchHit& hit) { return channel->push(hit); },
            [&box](const SearchProgress& progress) { box->store(progress); }, stop);
        channel->end(std::move(result));
    });

    QList<SearchHit> hits;
    bool heldBack = false;
    bool truncated = false;
    std::optional<HitChannel::Result> result;
    for (;;) {
        HitChannel::Batch batch = channel->take();
        for (const SearchHit& hit : std::as_const(batch.hits)) {
            if ((!self || !self->isCurrent(generation))) {
                channel->close();
                co_return ended(self, attemptID, Attempt{});
            }
            hits.append(hit);
            if (hits.size() >= hitLimit) {
                truncated = true;
                channel->close();
                self->m_job.requestStop();
                break;
            }
            const SteadyClock::time_point now = self->m_timing.now();
            if (now - lastDelivery < self->m_timing.deliveryInterval) {
                heldBack = true;
            } else {
                lastDelivery = now;
                heldBack = false;
                Q_EMIT self->resultsDelivered(hits);
            }
        }
        if (truncated)
            break;
        if (batch.end && batch.hits.isEmpty()) {
            result = std::move(batch.end);
            break;
        }
        if (!batch.end)
            co_await channel->arrival();
        if ((!self || !self->isCurrent(generation))) {
            channel->close();
            co_return ended(self, attemptID, Attempt{});
        }
    }

    if ((!self || !self->isCurrent(generation)))
        co_return ended(self, attemptID, Attempt{});
    if (truncated || result->has_value()) {
        const Attempt done = ended(self, attemptID, 
            {AttemptEnd::finished, truncated ? SearchOutcome::truncated(int(hits.size()))
                                             : SearchOutcome::completed(int(hits.size()))});
        if (heldBack || truncated || hits.isEmpty())
            Q_EMIT self->resultsDelivered(hits);
        co_return done;
    }
    const explorer::SearchFailure& failure = result->error();
    if (std::holds_alternative<Cancelled>(failure))
        co_return ended(self, attemptID, {AttemptEnd::finished, SearchOutcome::cancelled()});
    if (std::holds_alternative<explorer::SearchEngineError>(failure))
        co_return ended(self, attemptID, {AttemptEnd::needsFallback, {}});
    co_return ended(self, attemptID, {AttemptEnd::finished, SearchOutcome::failed()});
}

SearchSession::Attempt SearchSession::ended(const QPointer<SearchSession>& self, quint64 attemptID, Attempt attempt)
{
    // The progress pump of this attempt stops.
    if (self && self->m_attempt == attemptID)
        ++self->m_attempt;
    return attempt;
}

void SearchSession::pump(quint64 generation, quint64 attempt, std::shared_ptr<ProgressBox> box)
{
    m_timing.schedule(m_timing.progressInterval, this, [this, generation, attempt, box] {
        if (!isCurrent(generation) || m_attempt != attempt)
            return;
        if (auto progress = box->take())
            Q_EMIT progressed(*progress);
        if (isCurrent(generation) && m_attempt == attempt)
            pump(generation, attempt, box);
    });
}

void SearchSession::finish(const SearchOutcome& outcome, quint64 generation)
{
    if (!isCurrent(generation))
        return;
    m_searching = false;
    Q_EMIT finished(outcome);
}

}  // namespace qv::explorerapp

#include "moc_SearchSession.cpp"
