// The agent's start until it is ready, its bus name owned and its tray icon embedded, against a bare Qt program that
// shows a tray icon and owns a bus name, started in the same iteration; and the memory each holds once ready and
// settled, side by side. Runs in the test session (scripts/bench starts one), with trayer as the tray host. Cases:
// the modules a first choice leaves on, and every module of the agent on. The peer is this program itself, started
// with --bare-tray NAME.

#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include "AgentBench.h"
#include "Goals.h"
#include "PeerTool.h"

namespace {

using namespace qv::bench::agent;
using qv::bench::Clock;
using qv::bench::seconds;

const QString kPeerName = QStringLiteral("app.quorvelle.bench.baretray");

/// The session's X server as seen from here: tray icons reparented out of the root window, told by their process.
class TrayWatch {
public:
    TrayWatch()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pidAtom = atom("_NET_WM_PID");
        m_trayAtom = atom("_NET_SYSTEM_TRAY_S0");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { drain(); });
    }
    ~TrayWatch()
    {
        m_notifier.reset();
        xcb_disconnect(m_connection);
    }

    bool usable() const { return m_root != 0 && m_pidAtom != 0; }

    bool trayHostPresent()
    {
        auto* reply =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_trayAtom), nullptr);
        const bool owned = reply && reply->owner != 0;
        free(reply);
        return owned;
    }

    /// Watches for a window of `pid` embedded into the tray from now on.
    void expect(qint64 pid)
    {
        m_pid = pid;
        m_embedded.reset();
        drain();
    }
    std::optional<Clock::time_point> embedded() const { return m_embedded; }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        free(reply);
        return a;
    }

    qint64 pidOf(xcb_window_t window)
    {
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = -1;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        free(reply);
        return pid;
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY) {
                const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
                const auto seen = Clock::now();
                // A tray icon bypasses the window manager, whose frames reparent the other top-level windows.
                if (!m_embedded && m_pid > 0 && e->override_redirect && e->parent != m_root
                    && pidOf(e->window) == m_pid)
                    m_embedded = seen;
            }
            free(event);
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    xcb_atom_t m_trayAtom = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    qint64 m_pid = 0;
    std::optional<Clock::time_point> m_embedded;
};

struct Session {
    std::unique_ptr<TrayWatch> tray;
    std::unique_ptr<QProcess> trayHost;
    QTemporaryDir defaults;
    QTemporaryDir every;
    QString problem;
};
Session* g_session = nullptr;

/// Starts the program and returns its time to ready (bus name and tray icon both), or a negative value; the
/// program keeps running.
double startUntilReady(QProcess& process, const QString& program, const QStringList& args, const QString& name,
                       const QString& configHome)
{
    Session& s = *g_session;
    QEventLoop loop;
    std::optional<Clock::time_point> owned;
    QDBusServiceWatcher watcher(name, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, [&] {
        owned = Clock::now();
        loop.quit();
    });
    QProcessEnvironment env = environment(configHome);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QDeadlineTimer deadline(30000);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if ((owned && s.tray->embedded()) || deadline.hasExpired() || process.state() != QProcess::Running)
            loop.quit();
    });
    tick.start(1);

    const auto start = Clock::now();
    process.start(program, args);
    if (!process.waitForStarted(30000))
        return -1;
    s.tray->expect(process.processId());
    while (!(owned && s.tray->embedded()) && !deadline.hasExpired() && process.state() == QProcess::Running)
        loop.exec();
    const bool ready = owned && s.tray->embedded();
    return ready ? seconds(std::max(*owned, *s.tray->embedded()) - start) : -1;
}

/// Starts the program and returns its time to ready, or a negative value; the program is ended and its name gone
/// again before this returns.
double timeToReady(const QString& program, const QStringList& args, const QString& name, const QString& configHome)
{
    QProcess process;
    const double elapsed = startUntilReady(process, program, args, name, configHome);
    stopProcess(process, name);
    return elapsed;
}

double peerTimeToReady(const QString& configHome)
{
    return timeToReady(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-tray"), kPeerName}, kPeerName,
                       configHome);
}

void AgentReady(benchmark::State& state, bool everyModule)
{
    if (!everyModule)
        qv::bench::declareGoals(state, {{"x_peer", 2}});
    Session& s = *g_session;
    if (!s.problem.isEmpty()) {
        state.SkipWithError(qPrintable(s.problem));
        return;
    }
    const QString configHome = everyModule ? s.every.path() : s.defaults.path();
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        // Turn about, so that neither side always starts on the caches the other just warmed.
        const bool peerFirst = ours.size() % 2 == 1;
        const double peerEarly = peerFirst ? peerTimeToReady(configHome) : 0;
        const double agent = timeToReady(agentPath(), {}, kAgentName, configHome);
        const double peer = peerFirst ? peerEarly : peerTimeToReady(configHome);
        if (agent < 0 || peer < 0) {
            state.SkipWithError(agent < 0 ? "the agent did not get ready" : "the bare tray program did not get ready");
            return;
        }
        state.SetIterationTime(agent);
        ours.push_back(agent);
        theirs.push_back(peer);
    }
    // Medians: one start slowed by the machine's load moves a mean far more than the ratio.
    const double agentMedian = median(ours);
    const double peerMedian = median(theirs);
    state.counters["median_ms"] = benchmark::Counter(agentMedian * 1000);
    state.counters["peer_ms"] = benchmark::Counter(peerMedian * 1000);
    state.counters["x_peer"] = benchmark::Counter(agentMedian / peerMedian);
}
BENCHMARK_CAPTURE(AgentReady, defaults, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(AgentReady, everyModule, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

/// The memory of a ready program once it has used no processor time for a second: resident and proportional, in
/// MiB; nothing when the program did not get ready or its memory cannot be read.
struct Held {
    double resident = 0;
    std::optional<double> proportional;
};

std::optional<Held> heldWhenSettled(const QString& program, const QStringList& args, const QString& name,
                                    const QString& configHome)
{
    QProcess process;
    std::optional<Held> held;
    if (startUntilReady(process, program, args, name, configHome) >= 0) {
        const qint64 pid = process.processId();
        settledProcessorSeconds(pid, 1000);
        if (const auto resident = residentMegabytes(pid))
            held = Held{*resident, proportionalMegabytes(pid)};
    }
    stopProcess(process, name);
    return held;
}

/// The agent's memory once ready and settled against the bare tray program's, each started on its own in turn.
void AgentIdleMemory(benchmark::State& state, bool everyModule)
{
    if (!everyModule)
        qv::bench::declareGoals(state, {{"x_peer_rss", qv::bench::kIdleMemoryPeerRatio}});
    Session& s = *g_session;
    if (!s.problem.isEmpty()) {
        state.SkipWithError(qPrintable(s.problem));
        return;
    }
    const QString configHome = everyModule ? s.every.path() : s.defaults.path();
    std::vector<double> ours, theirs, oursShare, theirsShare;
    for (auto _ : state) {
        const auto agent = heldWhenSettled(agentPath(), {}, kAgentName, configHome);
        const auto peer = heldWhenSettled(QCoreApplication::applicationFilePath(),
                                          {QStringLiteral("--bare-tray"), kPeerName}, kPeerName, configHome);
        if (!agent || !peer) {
            state.SkipWithError(!agent ? "the agent did not get ready" : "the bare tray program did not get ready");
            return;
        }
        ours.push_back(agent->resident);
        theirs.push_back(peer->resident);
        if (agent->proportional && peer->proportional) {
            oursShare.push_back(*agent->proportional);
            theirsShare.push_back(*peer->proportional);
        }
    }
    state.counters["agent_rss_mb"] = benchmark::Counter(median(ours));
    state.counters["peer_rss_mb"] = benchmark::Counter(median(theirs));
    state.counters["x_peer_rss"] = benchmark::Counter(median(ours) / median(theirs));
    // Absent where smaps_rollup cannot be read (kernels before 4.14).
    if (!oursShare.empty()) {
        state.counters["agent_pss_mb"] = benchmark::Counter(median(oursShare));
        state.counters["peer_pss_mb"] = benchmark::Counter(median(theirsShare));
        state.counters["x_peer_pss"] = benchmark::Counter(median(oursShare) / median(theirsShare));
    }
}
// The time is that of both starts and settlings; the counters are the figures.
BENCHMARK_CAPTURE(AgentIdleMemory, defaults, false)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(AgentIdleMemory, everyModule, true)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

/// The peer: a tray icon and a bus name, nothing else.
int bareTray(int argc, char** argv, const QString& name)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(40, 120, 200));
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    if (!QDBusConnection::sessionBus().registerService(name))
        return 1;
    return QApplication::exec();
}

void prepare(Session& s)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
        s.problem = QStringLiteral("needs the test session's display and bus (scripts/bench starts one)");
        return;
    }
    s.tray = std::make_unique<TrayWatch>();
    if (!s.tray->usable()) {
        s.problem = QStringLiteral("the display cannot be reached");
        return;
    }
    if (!s.tray->trayHostPresent()) {
        s.trayHost = std::make_unique<QProcess>();
        s.trayHost->start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
        QDeadlineTimer deadline(10000);
        while (s.trayHost->waitForStarted(100) && !s.tray->trayHostPresent() && !deadline.hasExpired())
            QThread::msleep(20);
        if (!s.tray->trayHostPresent()) {
            s.problem = QStringLiteral("no tray host: trayer did not start (scripts/deps installs it)");
            return;
        }
    }
    // Not a first run (which shows the onboarding instead of starting modules): the defaults stored as they are,
    // and every module of the agent on.
    if (!storePreferences(s.defaults.path(), QStringLiteral("{}"))
        || !storePreferences(s.every.path(),
                             QStringLiteral(R"({"enabledModuleIDs":["clipboard","snap","switcher","dock","energy",)"
                                            R"("phones"]})"))) {
        s.problem = QStringLiteral("qvctl prefs put failed");
        return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--bare-tray") == 0)
        return bareTray(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    Session session;
    g_session = &session;
    prepare(session);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (session.trayHost) {
        session.trayHost->kill();
        session.trayHost->waitForFinished(5000);
    }
    return 0;
}
