// The agent's answer to a call right after five 50 MB Notify signals of a name it observes, sent by another
// connection of the session bus, against the same call on a quiet bus; with the agent's processor time and its peak
// memory over each round. Runs in the test session (scripts/bench starts one); QV_AGENT names another agent build to
// compare against.

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include "AgentBench.h"
#include "PeerTool.h"

namespace {

using namespace qv::bench::agent;
using qv::bench::Clock;
using qv::bench::seconds;

// A name the agent observes: the preferences request.
const QString kObservedName = QStringLiteral("app.quorvelle.showPreferences");
constexpr int kFloods = 5;
constexpr qsizetype kFloodBytes = 50 * 1000 * 1000;

struct NotifySession {
    QTemporaryDir config;
    QProcess agent;
    QString problem;
    QString flood;
};
NotifySession* g_notifySession = nullptr;

/// One call the agent's main thread answers.
double timedRequest()
{
    auto call = QDBusMessage::createMethodCall(kAgentName, QStringLiteral("/app/quorvelle/Application"),
                                               QStringLiteral("app.quorvelle.Application1"), QStringLiteral("Open"));
    call << QStringList();
    const auto start = Clock::now();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 60000);
    const double elapsed = seconds(Clock::now() - start);
    // The agent may refuse the call: an answer is all that is timed.
    const bool answered = reply.type() == QDBusMessage::ReplyMessage
                          || (reply.type() == QDBusMessage::ErrorMessage
                              && reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply"));
    return answered ? elapsed : -1;
}

void RequestAfterOversizedNotify(benchmark::State& state, bool flood)
{
    NotifySession& s = *g_notifySession;
    if (!s.problem.isEmpty()) {
        state.SkipWithError(qPrintable(s.problem));
        return;
    }
    const qint64 pid = s.agent.processId();
    // The flood leaves on a connection of its own, as another program's would.
    QDBusConnection flooder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("flood"));
    std::vector<double> requests;
    std::vector<double> processor;
    double peak = 0;
    for (auto _ : state) {
        settledProcessorSeconds(pid);
        resetPeak(pid);
        const double before = processorSeconds(pid).value_or(0);
        if (flood) {
            for (int i = 0; i < kFloods; ++i) {
                QDBusMessage signal =
                    QDBusMessage::createSignal(QStringLiteral("/app/quorvelle/Suite"),
                                               QStringLiteral("app.quorvelle.Suite1"), QStringLiteral("Notify"));
                signal << kObservedName << s.flood;
                flooder.send(signal);
            }
            // Once the bus has answered this, it has taken all five and routed them.
            flooder.call(QDBusMessage::createMethodCall(
                             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                         QDBus::Block, 120000);
        }
        const double request = timedRequest();
        if (request < 0) {
            state.SkipWithError("the agent did not answer");
            break;
        }
        state.SetIterationTime(request);
        requests.push_back(request);
        processor.push_back(settledProcessorSeconds(pid) - before);
        peak = std::max(peak, procMegabytes(pid, "status", "VmHWM").value_or(-1));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
    state.counters["request_ms"] = benchmark::Counter(median(requests) * 1000);
    state.counters["agent_cpu_ms"] = benchmark::Counter(median(processor) * 1000);
    state.counters["agent_peak_mb"] = benchmark::Counter(peak);
}
BENCHMARK_CAPTURE(RequestAfterOversizedNotify, quiet, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(RequestAfterOversizedNotify, fiveOf50MB, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void prepareNotify(NotifySession& s)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected()) {
        s.problem = QStringLiteral("needs the test session's display and bus (scripts/bench starts one)");
        return;
    }
    if (!storePreferences(s.config.path(), QStringLiteral("{}"))) {
        s.problem = QStringLiteral("qvctl prefs put failed");
        return;
    }
    s.agent.setProcessEnvironment(environment(s.config.path()));
    s.agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    s.agent.setStandardOutputFile(QProcess::nullDevice());
    s.agent.start(agentPath(), {});
    QDeadlineTimer deadline(60000);
    while (!nameOwned(kAgentName) && !deadline.hasExpired() && s.agent.state() != QProcess::NotRunning)
        QThread::msleep(20);
    if (!nameOwned(kAgentName)) {
        s.problem = QStringLiteral("the agent did not take its bus name");
        return;
    }
    s.flood = QString(kFloodBytes, u'x');
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    NotifySession session;
    g_notifySession = &session;
    prepareNotify(session);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session.agent.terminate();
    if (!session.agent.waitForFinished(15000))
        session.agent.kill();
    return 0;
}
