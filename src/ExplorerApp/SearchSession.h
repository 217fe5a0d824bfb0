#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroFwd>

#include "ExplorerApp/OperationProgressSheet.h"
#include "ExplorerCore/SearchEngine.h"
#include "ExplorerCore/SearchEngineKind.h"
#include "ExplorerCore/SearchHit.h"
#include "ExplorerCore/SearchProgress.h"
#include "ExplorerCore/SearchQuery.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Time.h"


namespace qv::explorer {
class FileSystemService;
}  // namespace qv::explorer

namespace qv::explorerapp {

/// How a search that was not superseded ended.
struct SearchOutcome {
    enum class Kind {
        /// The engine ended; `count` hits were delivered.
        completed,
        /// Reading stopped at the hit limit; `count` is the limit.
        truncated,
        /// The engine ended on a stop request of its own job.
        cancelled,
        /// Any other failure, also the scan reporting the index as unavailable.
        failed,
    };
    Kind kind = Kind::completed;
    int count = 0;

    static SearchOutcome completed(int n) { return {Kind::completed, n}; }
    static SearchOutcome truncated(int n) { return {Kind::truncated, n}; }
    static SearchOutcome cancelled() { return {Kind::cancelled, 0}; }
    static SearchOutcome failed() { return {Kind::failed, 0}; }
    /// "completed(N)", "truncated(N)", "cancelled", "failed".
    QString text() const;
    bool operator==(const SearchOutcome&) const = default;
};

/// "spotlight", or "scan(REASON)".
QString engineKindText(const explorer::SearchEngineKind& kind);

/// The searches of one explorer window. A request waits until the text has been still for the debounce, then runs
/// one engine on the I/O pool; its hits come back to the window's thread, which passes on the whole list found so far
/// at most once per delivery interval and once more at the end, and the engine's latest progress once per progress
/// interval. Reading stops at `hitLimit` hits. When the index engine reports itself unavailable the folder scan takes
/// over under the same search. Every request and stop makes earlier work stale: nothing of a superseded search
/// reaches the signals. Main thread only.
class SearchSession final : public QObject {
    Q_OBJECT

public:
    static constexpr int hitLimit = 2000;

    /// The engine of a kind; null counts as a failed engine.
    using EngineFactory = std::function<std::shared_ptr<const explorer::SearchEngine>(const explorer::SearchEngineKind&)>;
    struct Engines {
        EngineFactory make;
        /// Whether the index answers at all; the engine choice starts from it.
        bool spotlightAvailable = false;
    };
    struct Timing {
        SteadyNow now;
        RevealScheduler schedule;
        std::chrono::nanoseconds debounce = std::chrono::milliseconds(300);
        std::chrono::nanoseconds deliveryInterval = std::chrono::milliseconds(200);
        std::chrono::nanoseconds progressInterval = std::chrono::milliseconds(200);
    };

    /// The index engine (unavailable on Linux) and the scan over `fs`, on the steady clock and timers.
    explicit SearchSession(std::shared_ptr<const explorer::FileSystemService> fs, QObject* parent = nullptr);
    SearchSession(Engines engines, Timing timing, QObject* parent = nullptr);
    ~SearchSession() override;

    /// Supersedes what runs and searches for the query after the debounce; a blank text only supersedes.
    void request(const explorer::SearchQuery& query);
    /// Supersedes what runs; nothing more is signalled for it.
    void stop();

    /// Whether an engine's job has not returned yet (its last hits may still be on their way).
    bool isEngineRunning() const { return m_job.future().isRunning(); }

    /// The production engines over `fs`.
    static Engines systemEngines(std::shared_ptr<const explorer::FileSystemService> fs);

Q_SIGNALS:
    /// An engine is about to run: once per search, once more on the fallback.
    void began(const qv::explorer::SearchEngineKind& kind);
    /// Every hit found so far by the current engine.
    void resultsDelivered(const QList<qv::explorer::SearchHit>& hits);
    /// The latest progress the engine reported.
    void progressed(const qv::explorer::SearchProgress& progress);
    /// The end of a search that was not superseded.
    void finished(const qv::explorerapp::SearchOutcome& outcome);

private:
    class ProgressBox;
    enum class AttemptEnd { finished, superseded, needsFallback };
    struct Attempt {
        AttemptEnd end = AttemptEnd::superseded;
        SearchOutcome outcome;
    };

    void start(const explorer::SearchQuery& query);
    static QCoro::Task<void> search(QPointer<SearchSession> self, explorer::SearchQuery query, quint64 generation);
    static QCoro::Task<Attempt> consume(QPointer<SearchSession> self, explorer::SearchQuery query,
                                        explorer::SearchEngineKind kind, quint64 generation);
    static Attempt ended(const QPointer<SearchSession>& self, quint64 attemptID, Attempt attempt);
    void pump(quint64 generation, quint64 attempt, std::shared_ptr<ProgressBox> box);
    void finish(const SearchOutcome& outcome, quint64 generation);
    bool isCurrent(quint64 generation) const { return m_generation == generation; }

    Engines m_engines;
    Timing m_timing;
    quint64 m_generation = 0;
    quint64 m_attempt = 0;
    bool m_searching = false;
    IoJob<void> m_job;
};

}  // namespace qv::explorerapp

Q_DECLARE_METATYPE(qv::explorerapp::SearchOutcome)
