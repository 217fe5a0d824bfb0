#include "ExplorerApp/SearchReplay.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThread>

#include "ExplorerApp/SearchSession.h"

namespace qv::explorerapp {

namespace {

using namespace std::chrono_literals;
using explorer::SearchEngineKind;
using explorer::SearchHit;
using explorer::SearchProgress;
using explorer::SearchQuery;
using Time = std::chrono::nanoseconds;

constexpr double kMaxSeconds = 86400;
constexpr qint64 kMaxCount = 100000;
constexpr double kMaxProgress = 1e12;
// Real time a settle may take before the replay gives up: an engine thread that never parks is a fault here.
constexpr auto kSettleLimit = 20s;

struct Refusal {
    QString message;
};

double seconds(const QJsonObject& o, const char* key, double fallback = -1)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && fallback >= 0)
        return fallback;
    if (!v.isDouble() || !(v.toDouble() >= 0) || v.toDouble() > kMaxSeconds)
        throw Refusal{QStringLiteral("\"%1\" must be seconds from 0 to 86400").arg(QLatin1String(key))};
    return v.toDouble();
}

Time toTime(double s)
{
    return Time(qint64(std::llround(s * 1e9)));
}

qint64 count(const QJsonValue& v, double max, const QString& what)
{
    if (!v.isDouble() || !(v.toDouble() >= 0) || v.toDouble() > max || v.toDouble() != std::floor(v.toDouble()))
        throw Refusal{QStringLiteral("%1 must be a whole number from 0 to %2").arg(what).arg(qint64(max))};
    return qint64(v.toDouble());
}

enum class EndKind { done, unavailable, cancelled, failed };

struct Step {
    Time at{};
    qint64 hits = 0;
    std::optional<SearchProgress> progress;
    std::optional<EndKind> end;
};

struct Event {
    Time at{};
    std::optional<SearchQuery> request;  // none: stop
};

struct Script {
    bool spotlightAvailable = false;
    Time until = toTime(30);
    std::vector<Event> events;
    std::vector<std::vector<Step>> engines;
};

Script parse(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Refusal{QStringLiteral("the script is not a JSON object")};
    const QJsonObject root = doc.object();
    Script script;
    script.spotlightAvailable = root.value(QLatin1String("spotlightAvailable")).toBool(false);
    script.until = toTime(seconds(root, "until", 30));
    for (const QJsonValue& v : root.value(QLatin1String("events")).toArray()) {
        const QJsonObject o = v.toObject();
        Event e{toTime(seconds(o, "at")), std::nullopt};
        if (o.contains(QLatin1String("request"))) {
            if (!o.value(QLatin1String("request")).isString())
                throw Refusal{QStringLiteral("\"request\" must be text")};
            SearchQuery q;
            q.text = o.value(QLatin1String("request")).toString();
            q.options.includesHidden = o.value(QLatin1String("hidden")).toBool(false);
            q.options.includesSystem = o.value(QLatin1String("system")).toBool(false);
            if (o.value(QLatin1String("scope")).isString())
                q.scope = explorer::SearchScope::folder(o.value(QLatin1String("scope")).toString());
            e.request = q;
        } else if (!o.value(QLatin1String("stop")).toBool(false)) {
            throw Refusal{QStringLiteral("an event is a \"request\" or a \"stop\"")};
        }
        script.events.push_back(e);
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    for (const QJsonValue& engine : root.value(QLatin1String("engines")).toArray()) {
        std::vector<Step> steps;
        for (const QJsonValue& v : engine.toArray()) {
            const QJsonObject o = v.toObject();
            Step s;
            s.at = toTime(seconds(o, "at"));
            if (o.contains(QLatin1String("hits"))) {
                s.hits = count(o.value(QLatin1String("hits")), double(kMaxCount), QStringLiteral("\"hits\""));
            } else if (o.contains(QLatin1String("progress"))) {
                const QJsonObject p = o.value(QLatin1String("progress")).toObject();
                SearchProgress progress;
                progress.scanned = count(p.value(QLatin1String("scanned")), kMaxProgress, QStringLiteral("\"scanned\""));
                progress.found = count(p.value(QLatin1String("found")), kMaxProgress, QStringLiteral("\"found\""));
                if (p.value(QLatin1String("path")).isString())
                    progress.currentPath = p.value(QLatin1String("path")).toString();
                s.progress = progress;
            } else {
                const QString end = o.value(QLatin1String("end")).toString();
                static const std::map<QString, EndKind> kEnds{{QStringLiteral("done"), EndKind::done},
                                                              {QStringLiteral("unavailable"), EndKind::unavailable},
                                                              {QStringLiteral("cancelled"), EndKind::cancelled},
                                                              {QStringLiteral("failed"), EndKind::failed}};
                const auto found = kEnds.find(end);
                if (found == kEnds.end())
                    throw Refusal{QStringLiteral("a step gives \"hits\", \"progress\" or an \"end\" of done, "
                                                 "unavailable, cancelled or failed")};
                s.end = found->second;
            }
            steps.push_back(s);
        }
        std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
        script.engines.push_back(std::move(steps));
    }
    return script;
}

/// What the engines and the simulation share across threads.
struct World {
    struct Run {
        SearchEngineKind kind = SearchEngineKind::spotlight();
        Time start{};
        std::vector<Step> steps;
        bool started = false;
        bool finished = false;
        std::optional<Time> waitingFor;  // the due time it is parked on; max() for "until stopped"
        std::optional<quint64> waitingTick;  // parked until the window's thread has taken its last hit
        std::stop_token stop;
        QString ending;
    };

    std::mutex mutex;
    std::condition_variable_any wake;     // engines wait here for time or their stop
    std::condition_variable_any changed;  // the driver waits here for the engines to park
    Time now{};
    Time engineNow{};
    quint64 tick = 0;
    quint64 version = 0;
    std::vector<Run> runs;

    bool idleLocked() const
    {
        for (const Run& r : runs) {
            if (r.finished)
                continue;
            if (r.waitingTick && *r.waitingTick == tick && !r.stop.stop_requested())
                continue;
            if (!r.started || !r.waitingFor || *r.waitingFor <= engineNow || r.stop.stop_requested())
                return false;
        }
        return true;
    }
};

class ScriptedEngine final : public explorer::SearchEngine {
public:
    ScriptedEngine(std::shared_ptr<World> world, size_t index) : m_world(std::move(world)), m_index(index) {}

    Expected<void, explorer::SearchFailure> run(const SearchQuery&, const HitHandler& onHit,
                                                const ProgressHandler& onProgress, std::stop_token stop) const override
    {
        World& w = *m_world;
        std::unique_lock lock(w.mutex);
        World::Run* run = &w.runs[m_index];
        run->started = true;
        run->stop = stop;
        ++w.version;
        const auto finish = [&](const char* how) {
            World::Run& r = w.runs[m_index];
            r.finished = true;
            r.waitingFor.reset();
            r.ending = QString::fromLatin1(how);
            ++w.version;
            w.changed.notify_all();
        };
        qint64 hitNumber = 0;
        const std::vector<Step> steps = run->steps;
        const Time start = run->start;
        for (const Step& step : steps) {
            const Time due = start + step.at;
            w.runs[m_index].waitingFor = due;
            w.changed.notify_all();
            w.wake.wait(lock, stop, [&] { return w.engineNow >= due; });
            w.runs[m_index].waitingFor.reset();
            if (stop.stop_requested()) {
                finish("cancelled");
                return Unexpected<explorer::SearchFailure>(Cancelled{});
            }
            ++w.version;
            if (step.end) {
                finish("ended");
                switch (*step.end) {
                case EndKind::done:
                    return {};
                case EndKind::unavailable:
                    return Unexpected<explorer::SearchFailure>(explorer::SearchEngineError::spotlightUnavailable);
                case EndKind::cancelled:
                    return Unexpected<explorer::SearchFailure>(Cancelled{});
                case EndKind::failed:
                    break;
                }
                return Unexpected<explorer::SearchFailure>(SuiteError{QStringLiteral("replay"), 1,
                                                                      QStringLiteral("scripted failure")});
            }
            for (qint64 i = 0; i < step.hits; ++i) {
                SearchHit hit;
                hit.entry.id = QStringLiteral("/replay/%1/%2").arg(m_index + 1).arg(++hitNumber);
                hit.entry.name = QString::number(hitNumber);
                lock.unlock();
                const bool reading = onHit(hit);
                lock.lock();
                if (!reading) {
                    finish("stopped");
                    return {};
                }
                // One hit at a time, so that where the reader stops does not depend on thread timing.
                const quint64 tick = w.tick;
                w.runs[m_index].waitingTick = tick;
                ++w.version;
                w.changed.notify_all();
                w.wake.wait(lock, stop, [&] { return w.tick > tick; });
                w.runs[m_index].waitingTick.reset();
                if (stop.stop_requested()) {
                    finish("cancelled");
                    return Unexpected<explorer::SearchFailure>(Cancelled{});
                }
            }
            if (step.progress) {
                lock.unlock();
                onProgress(*step.progress);
                lock.lock();
            }
        }
        w.runs[m_index].waitingFor = Time::max();
        w.changed.notify_all();
        w.wake.wait(lock, stop, [] { return false; });
        finish("cancelled");
        return Unexpected<explorer::SearchFailure>(Cancelled{});
    }

private:
    std::shared_ptr<World> m_world;
    size_t m_index;
};

class Simulation final {
public:
    explicit Simulation(Script script) : m_script(std::move(script)), m_world(std::make_shared<World>()) {}

    QStringList run()
    {
        SearchSession::Engines engines{
            [this](const SearchEngineKind& kind) -> std::shared_ptr<const explorer::SearchEngine> {
                std::lock_guard lock(m_world->mutex);
                const size_t index = m_world->runs.size();
                World::Run r;
                r.kind = kind;
                r.start = m_world->now;
                if (index < m_script.engines.size())
                    r.steps = m_script.engines[index];
                else
                    r.steps = {Step{Time(0), 0, std::nullopt, EndKind::done}};
                m_world->runs.push_back(std::move(r));
                ++m_world->version;
                return std::make_shared<ScriptedEngine>(m_world, index);
            },
            m_script.spotlightAvailable};
        SearchSession::Timing timing;
        timing.now = [world = m_world] {
            std::lock_guard lock(world->mutex);
            return SteadyClock::time_point(std::chrono::duration_cast<SteadyClock::duration>(world->now));
        };
        timing.schedule = [this](std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire) {
            m_timers.push_back({currentTime() + delay, m_timerOrder++, QPointer<QObject>(context), std::move(fire)});
        };
        auto session = std::make_unique<SearchSession>(std::move(engines), std::move(timing));
        m_session = session.get();
        QObject::connect(session.get(), &SearchSession::began, [this](const SearchEngineKind& kind) {
            line(QStringLiteral("begin ") + engineKindText(kind));
        });
        QObject::connect(session.get(), &SearchSession::resultsDelivered,
                         [this](const QList<SearchHit>& hits) { line(QStringLiteral("results %1").arg(hits.size())); });
        QObject::connect(session.get(), &SearchSession::progressed, [this](const SearchProgress& p) {
            QString text = QStringLiteral("progress scanned=%1 found=%2").arg(p.scanned).arg(p.found);
            if (p.currentPath)
                text += QStringLiteral(" path=") + *p.currentPath;
            line(text);
        });
        QObject::connect(session.get(), &SearchSession::finished,
                         [this](const SearchOutcome& o) { line(QStringLiteral("finished ") + o.text()); });

        size_t nextEvent = 0;
        settle();
        for (;;) {
            std::optional<Time> next;
            const auto consider = [&](Time t) {
                if (!next || t < *next)
                    next = t;
            };
            if (nextEvent < m_script.events.size())
                consider(m_script.events[nextEvent].at);
            for (const Timer& t : m_timers)
                consider(t.due);
            {
                std::lock_guard lock(m_world->mutex);
                for (const World::Run& r : m_world->runs)
                    if (!r.finished && r.waitingFor && *r.waitingFor != Time::max())
                        consider(*r.waitingFor);
            }
            if (!next || *next > m_script.until)
                break;
            setTime(std::max(*next, currentTime()), false);
            while (nextEvent < m_script.events.size() && m_script.events[nextEvent].at <= currentTime()) {
                const Event& e = m_script.events[nextEvent++];
                if (e.request)
                    session->request(*e.request);
                else
                    session->stop();
                settle();
            }
            fireTimers();
            setTime(currentTime(), true);
            settle();
            fireTimers();
        }
        session.reset();
        m_session = nullptr;
        settle();
        QStringList out = m_lines;
        std::lock_guard lock(m_world->mutex);
        for (size_t i = 0; i < m_world->runs.size(); ++i) {
            const World::Run& r = m_world->runs[i];
            out.append(QStringLiteral("engine %1 %2 %3")
                           .arg(i + 1)
                           .arg(engineKindText(r.kind), r.finished ? r.ending : QStringLiteral("running")));
        }
        return out;
    }

private:
    struct Timer {
        Time due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> fire;
    };

    Time currentTime()
    {
        std::lock_guard lock(m_world->mutex);
        return m_world->now;
    }

    void setTime(Time t, bool releaseEngines)
    {
        std::lock_guard lock(m_world->mutex);
        m_world->now = t;
        if (releaseEngines) {
            m_world->engineNow = t;
            m_world->wake.notify_all();
        }
    }

    void fireTimers()
    {
        for (;;) {
            const Time now = currentTime();
            auto due = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->due <= now && (due == m_timers.end() || std::tie(it->due, it->order) < std::tie(due->due, due->order)))
                    due = it;
            if (due == m_timers.end())
                return;
            Timer t = std::move(*due);
            m_timers.erase(due);
            if (t.context)
                t.fire();
            settle();
        }
    }

    void settle()
    {
        for (;;) {
            quint64 before = 0;
            {
                std::unique_lock lock(m_world->mutex);
                if (!m_world->changed.wait_for(lock, kSettleLimit, [&] { return m_world->idleLocked(); }))
                    throw Refusal{QStringLiteral("an engine did not settle")};
                before = m_world->version;
            }
            // An engine that returned hands its end to the session only after: wait for its job.
            const auto deadline = SteadyClock::now() + kSettleLimit;
            while (m_session && m_session->isEngineRunning() && allRunsFinished()) {
                if (SteadyClock::now() > deadline)
                    throw Refusal{QStringLiteral("an engine did not settle")};
                QThread::yieldCurrentThread();
            }
            const qsizetype lines = m_lines.size();
            const size_t timers = m_timers.size();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            std::lock_guard lock(m_world->mutex);
            if (std::any_of(m_world->runs.begin(), m_world->runs.end(),
                            [](const World::Run& r) { return r.waitingTick && !r.finished; })) {
                ++m_world->tick;
                m_world->wake.notify_all();
                continue;
            }
            if (m_world->version == before && m_lines.size() == lines && m_timers.size() == timers
                && m_world->idleLocked())
                return;
        }
    }

    void line(const QString& text)
    {
        const double s = std::chrono::duration<double>(currentTime()).count();
        m_lines.append(QStringLiteral("%1 %2").arg(s, 0, 'f', 3).arg(text));
    }

    bool allRunsFinished()
    {
        std::lock_guard lock(m_world->mutex);
        return std::all_of(m_world->runs.begin(), m_world->runs.end(), [](const World::Run& r) { return r.finished; });
    }

    Script m_script;
    std::shared_ptr<World> m_world;
    SearchSession* m_session = nullptr;
    std::vector<Timer> m_timers;
    quint64 m_timerOrder = 0;
    QStringList m_lines;
};

}  // namespace

Expected<QStringList, QString> SearchReplay::run(const QByteArray& script)
{
    try {
        Simulation simulation(parse(script));
        return simulation.run();
    } catch (const Refusal& refusal) {
        return Unexpected<QString>(refusal.message);
    }
}

}  // namespace qv::explorerapp
