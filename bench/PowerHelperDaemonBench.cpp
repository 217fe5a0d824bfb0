// The daemon against logind (python3-dbusmock on a private system bus): from a client's connect to the status reply
// of a hold that engages, and from its close to the inhibitor's removal, against the floor of the same Inhibit and
// ListInhibitors calls made directly on the same bus. Run by hand; the daemon comes from the same build tree (or
// $QV_POWER_HELPER).
#include <condition_variable>
#include <mutex>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "Common/DbusMock.h"
#include "Common/PrivateBus.h"
#include "Goals.h"
#include "Platform/XpcConnection.h"
#include "PowerHelperCore/PowerHelperInterface.h"

namespace {

namespace PHI = qv::powerhelper::PowerHelperInterface;

QString g_socket;

QDBusMessage loginCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                          QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"), method);
}

int inhibitors()
{
    const auto answer =
        QDBusConnection::systemBus().call(loginCall(QStringLiteral("ListInhibitors")), QDBus::Block, 10000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return -1;
    int count = 0;
    const auto list = answer.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        ++count;
    }
    list.endArray();
    return count;
}

// Polls as a client would: the mock drops an inhibitor when it sees its descriptor close.
void waitForInhibitors(int wanted)
{
    const QDeadlineTimer deadline(10000);
    while (inhibitors() != wanted && !deadline.hasExpired()) {}
}

struct Held {
    std::optional<qv::platform::XpcConnection> connection;
};

bool connectAndHold(Held& held)
{
    auto connection = qv::platform::XpcConnection::connectTo(g_socket, PHI::limits(),
                                                             [](const qv::platform::XpcPeer&) { return true; });
    if (!connection)
        return false;
    struct Answer {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<bool> engaged;
        void set(bool value)
        {
            const std::lock_guard lock(mutex);
            engaged = value;
            cv.notify_all();
        }
    };
    // Shared: a call that fails after a time-out still finds it.
    auto answer = std::make_shared<Answer>();
    connection->resume();
    connection->call(
        PHI::selector(PHI::Call::hold), PHI::holdArguments(qv::powerhelper::KeepAwakeRequest(false, 20, 60)),
        [answer](qv::platform::XpcEnvelope&& reply) {
            const auto status = PHI::readStatusArguments(reply.args);
            answer->set(status && status->engaged());
            return true;
        },
        [answer](const QString&) { answer->set(false); });
    std::unique_lock lock(answer->mutex);
    answer->cv.wait_for(lock, std::chrono::seconds(10), [&] { return answer->engaged.has_value(); });
    const bool engaged = answer->engaged.value_or(false);
    lock.unlock();
    held.connection.emplace(std::move(*connection));
    return engaged;
}

void BM_DaemonConnectToEngagedStatus(benchmark::State& state)
{
    qv::bench::declare(state, "BM_FloorInhibitAndList");
    for (auto _ : state) {
        Held held;
        if (!connectAndHold(held)) {
            state.SkipWithError("the hold did not engage");
            return;
        }
        state.PauseTiming();
        held.connection.reset();
        waitForInhibitors(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DaemonConnectToEngagedStatus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DaemonCloseToInhibitorRemoved(benchmark::State& state)
{
    qv::bench::declare(state, "BM_FloorCloseUntilUnlisted");
    for (auto _ : state) {
        state.PauseTiming();
        Held held;
        if (!connectAndHold(held)) {
            state.SkipWithError("the hold did not engage");
            return;
        }
        state.ResumeTiming();
        held.connection.reset();
        waitForInhibitors(0);
    }
}
BENCHMARK(BM_DaemonCloseToInhibitorRemoved)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the first: the blocker's own calls, an Inhibit and one ListInhibitors.
void BM_FloorInhibitAndList(benchmark::State& state)
{
    for (auto _ : state) {
        auto call = loginCall(QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep:handle-lid-switch") << QStringLiteral("Quorvelle")
             << QStringLiteral("manter acordado") << QStringLiteral("block");
        auto answer = QDBusConnection::systemBus().call(call, QDBus::Block, 10000);
        if (answer.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError("Inhibit failed");
            return;
        }
        benchmark::DoNotOptimize(inhibitors());
        state.PauseTiming();
        answer = QDBusMessage();  // the lock's descriptor goes with the answer
        waitForInhibitors(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloorInhibitAndList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the second: closing the lock's descriptor until logind's list no longer shows it.
void BM_FloorCloseUntilUnlisted(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto call = loginCall(QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep:handle-lid-switch") << QStringLiteral("Quorvelle")
             << QStringLiteral("manter acordado") << QStringLiteral("block");
        auto answer = QDBusConnection::systemBus().call(call, QDBus::Block, 10000);
        if (answer.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError("Inhibit failed");
            return;
        }
        waitForInhibitors(1);
        state.ResumeTiming();
        answer = QDBusMessage();  // the last copy of the descriptor goes here
        waitForInhibitors(0);
    }
}
BENCHMARK(BM_FloorCloseUntilUnlisted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString problem;
    if (!qv::test::startPrivateSystemBus(&problem)) {
        fprintf(stderr, "no private system bus: %s\n", qPrintable(problem));
        return 1;
    }
    auto logind = qv::test::DbusMock::startTemplate(QStringLiteral("logind"), &problem);
    if (!logind) {
        fprintf(stderr, "no logind mock: %s\n", qPrintable(problem));
        return 1;
    }
    QByteArray folder = QDir::tempPath().toLocal8Bit() + "/qv-power-bench-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return 1;
    const QString root = QString::fromLocal8Bit(folder);
    QDir().mkpath(root + QStringLiteral("/sys/class/power_supply/AC"));
    for (const auto& [name, value] : {std::pair{"type", "Mains\n"}, std::pair{"online", "1\n"}}) {
        QFile f(root + QStringLiteral("/sys/class/power_supply/AC/") + QLatin1String(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(value);
    }
    g_socket = root + QStringLiteral("/power-helper.sock");
    QString program = qEnvironmentVariable("QV_POWER_HELPER");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath()
                  + QStringLiteral("/../app/QuorvellePowerHelper/quorvelle-power-helper");
    QProcess daemon;
    // Its log lines would fill an unread pipe and stop it.
    daemon.setStandardErrorFile(QProcess::nullDevice());
    daemon.start(program, {QStringLiteral("--listen"), g_socket, QStringLiteral("--sysfs-root"),
                           root + QStringLiteral("/sys"), QStringLiteral("--idle-ms"), QStringLiteral("3600000")});
    const QDeadlineTimer deadline(10000);
    while (!QFile::exists(g_socket) && !deadline.hasExpired())
        QThread::msleep(5);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    daemon.terminate();
    daemon.waitForFinished(10000);
    QDir(root).removeRecursively();
    return 0;
}
