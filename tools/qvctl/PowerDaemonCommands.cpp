// qvctl power hold|call|daemon-sim: a client of the power daemon's socket, and the daemon's life over a fake clock.
//   power hold --socket PATH [--battery] [--floor N] [--lease S]
//                                      asks the version, then holds and renews at a third of the lease:
//                                      {"version":…,"build":…}, then each status reply; keeps the connection until
//                                      stdin closes (exit 0), or prints
//                                      {"closed":"…"} and exits 1 when the daemon closes it
//   power call --socket PATH version|status|release
//                                      one call on a new connection: its reply, or {"closed":"…"} and exit 1
//   power daemon-sim SCRIPT.json       events {"event":"open","at":S}, {"event":"close","id":N,"at":S}, over a
//                                      recording blocker with a tick every 5 s: {"opened":N} for each identifier,
//                                      then {"exitAt":S,"tick":N,"idleSeconds":S,"releases":N}
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <unistd.h>

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "Platform/XpcConnection.h"
#include "PowerCommands.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "PowerHelperCore/RecordingSleepBlocker.h"
#include "PowerHelperDaemon/HelperDaemon.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

using namespace qv::powerhelper;
using qv::BootClock;
using qv::BootTime;
using namespace std::chrono_literals;
namespace PHI = PowerHelperInterface;

constexpr auto replyWait = 30s;

struct ClientOptions {
    QString socket;
    bool battery = false;
    qint64 floor = 20;
    qint64 lease = 60;
    QStringList rest;
};

std::optional<ClientOptions> clientOptions(const QStringList& args)
{
    ClientOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == QLatin1String("--socket") && i + 1 < args.size()) {
            o.socket = args[++i];
        } else if (a == QLatin1String("--battery")) {
            o.battery = true;
        } else if (a == QLatin1String("--floor") && i + 1 < args.size()) {
            o.floor = args[++i].toLongLong(&ok);
            ok = ok && o.floor >= 0 && o.floor <= 100;
        } else if (a == QLatin1String("--lease") && i + 1 < args.size()) {
            o.lease = args[++i].toLongLong(&ok);
            ok = ok && o.lease >= 0 && o.lease <= 86400;
        } else {
            o.rest.append(a);
        }
        if (!ok)
            return std::nullopt;
    }
    if (o.socket.isEmpty())
        return std::nullopt;
    return o;
}

qv::Expected<qv::platform::XpcConnection, QString> connectToDaemon(const QString& socket)
{
    // The daemon is root's; a test daemon may be ours.
    return qv::platform::XpcConnection::connectTo(socket, PHI::limits(), [](const qv::platform::XpcPeer& peer) {
        return peer.uid == 0 || peer.uid == ::geteuid();
    });
}

QJsonObject versionJson(const PHI::VersionReply& v)
{
    return qv::json::orderedObject(
        {{QStringLiteral("version"), double(v.version)}, {QStringLiteral("build"), v.build}});
}

void printClosed(const QString& reason)
{
    printJson(QJsonObject{{QStringLiteral("closed"), reason}});
}

/// The reply's JSON line, or nothing when it breaks the call's schema.
std::optional<QJsonObject> replyJson(PHI::Call call, const QCborMap& args)
{
    if (call == PHI::Call::version) {
        const auto v = PHI::readVersionArguments(args);
        return v ? std::optional(versionJson(*v)) : std::nullopt;
    }
    const auto s = PHI::readStatusArguments(args);
    return s ? std::optional(statusJson(*s)) : std::nullopt;
}

int call(const QStringList& args)
{
    const auto o = clientOptions(args);
    const auto spec = o && o->rest.size() == 1 ? std::optional(o->rest.front()) : std::nullopt;
    std::optional<PHI::Call> which;
    if (spec == QLatin1String("version"))
        which = PHI::Call::version;
    else if (spec == QLatin1String("status"))
        which = PHI::Call::status;
    else if (spec == QLatin1String("release"))
        which = PHI::Call::release;
    if (!which)
        return wrongLine();
    auto connection = connectToDaemon(o->socket);
    if (!connection) {
        printClosed(connection.error());
        return 1;
    }
    auto answer = std::make_shared<std::promise<std::optional<QJsonObject>>>();
    auto done = answer->get_future();
    auto once = std::make_shared<std::once_flag>();
    auto settle = [answer, once](std::optional<QJsonObject> value) {
        std::call_once(*once, [&] { answer->set_value(std::move(value)); });
    };
    connection->setInvalidationHandler([settle] { settle(std::nullopt); });
    connection->resume();
    const PHI::Call c = *which;
    connection->call(
        PHI::selector(c), {},
        [settle, c](qv::platform::XpcEnvelope&& reply) {
            const auto json = replyJson(c, reply.args);
            settle(json);
            return json.has_value();
        },
        [settle](const QString&) { settle(std::nullopt); });
    if (done.wait_for(replyWait) != std::future_status::ready) {
        printClosed(QStringLiteral("no reply"));
        return 1;
    }
    const auto json = done.get();
    if (!json) {
        printClosed(QStringLiteral("connection ended"));
        return 1;
    }
    printJson(*json);
    return 0;
}

int hold(const QStringList& args)
{
    const auto o = clientOptions(args);
    if (!o || !o->rest.isEmpty())
        return wrongLine();
    auto connection = connectToDaemon(o->socket);
    if (!connection) {
        printClosed(connection.error());
        return 1;
    }
    auto leaving = std::make_shared<std::atomic_bool>(false);
    // Every line is printed on the connection's thread; the daemon closing it ends the command there too.
    connection->setInvalidationHandler([leaving] {
        if (leaving->load())
            return;
        printClosed(QStringLiteral("closed by the daemon"));
        std::fflush(stdout);
        std::_Exit(1);
    });
    connection->resume();
    auto print = [](PHI::Call c) {
        return [c](qv::platform::XpcEnvelope&& reply) {
            const auto json = replyJson(c, reply.args);
            if (json)
                printJson(*json);
            return json.has_value();
        };
    };
    const auto ignore = [](const QString&) {};
    const KeepAwakeRequest request(o->battery, o->floor, o->lease);
    connection->call(PHI::selector(PHI::Call::version), {}, print(PHI::Call::version), ignore);
    connection->call(PHI::selector(PHI::Call::hold), PHI::holdArguments(request), print(PHI::Call::hold), ignore);
    // Renewed at a third of the lease, as the agent does: the daemon closes a holder silent past its lease.
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    std::thread renewer([&] {
        std::unique_lock lock(mutex);
        while (!stop.wait_for(lock, std::chrono::seconds(request.leaseSeconds()) / 3, [&] { return stopping; }))
            connection->call(PHI::selector(PHI::Call::hold), PHI::holdArguments(request), print(PHI::Call::hold),
                             ignore);
    });
    char buffer[256];
    while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {}
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    stop.notify_all();
    renewer.join();
    leaving->store(true);
    connection->invalidate();
    return 0;
}

std::optional<qint64> boundedSeconds(const QJsonValue& v)
{
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > 1e6 || std::trunc(d) != d)
        return std::nullopt;
    return qint64(d);
}

int daemonSim(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("power daemon-sim"), args[0]);
    if (!script)
        return 2;
    if (!script->isArray()) {
        err(QStringLiteral("qvctl power daemon-sim: the script is an array of events"));
        return 2;
    }
    struct Event {
        qint64 at;
        std::optional<qint64> close;
    };
    std::vector<Event> events;
    for (const QJsonValue& value : script->toArray()) {
        const QJsonObject e = value.toObject();
        const auto at = boundedSeconds(e.value(QStringLiteral("at")));
        const QString kind = e.value(QStringLiteral("event")).toString();
        const auto id = boundedSeconds(e.value(QStringLiteral("id")));
        if (!at || (kind != QLatin1String("open") && kind != QLatin1String("close"))
            || (kind == QLatin1String("close") && !id)) {
            err(QStringLiteral("qvctl power daemon-sim: bad event %1")
                    .arg(QString::fromUtf8(qv::json::toBytes(value))));
            return 2;
        }
        events.push_back({*at, kind == QLatin1String("close") ? id : std::nullopt});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });

    auto blocker = std::make_shared<RecordingSleepBlocker>();
    BootTime now{0s};
    HelperDaemon daemon(blocker, QStringLiteral("dev"), [&now] { return now; });
    daemon.start(0);
    std::size_t next = 0;
    // Past the last event the daemon exits within its idle limit, unless a connection stays open.
    const qint64 lastTick = (events.empty() ? 0 : events.back().at) / 5 + 1000;
    for (qint64 tick = 1; tick <= lastTick; ++tick) {
        const qint64 at = tick * 5;
        for (; next < events.size() && events[next].at <= at; ++next) {
            now = BootTime(std::chrono::seconds(events[next].at));
            if (events[next].close)
                daemon.connectionClosed(*events[next].close);
            else
                printJson(QJsonObject{{QStringLiteral("opened"), double(daemon.connectionOpened(0))}});
        }
        now = BootTime(std::chrono::seconds(at));
        if (const auto idle = daemon.tick()) {
            printJson(qv::json::orderedObject(
                {{QStringLiteral("exitAt"), double(at)},
                 {QStringLiteral("tick"), double(tick)},
                 {QStringLiteral("idleSeconds"), double(idle->count())},
                 {QStringLiteral("releases"), double(blocker->calls().count(QStringLiteral("release")))}}));
            return 0;
        }
    }
    err(QStringLiteral("qvctl power daemon-sim: still running at %1 s").arg(lastTick * 5));
    return 1;
}

const Verb kPowerDaemonVerbs[] = {
    {"hold",
     "--socket PATH [--battery] [--floor N] [--lease S]   asks the version, then holds until stdin closes; "
     "{\"closed\"} and exit 1 when the daemon closes the connection",
     hold},
    {"call",
     "--socket PATH version|status|release   one call on a new connection: its reply, or {\"closed\"} and exit 1",
     call},
    {"daemon-sim", "SCRIPT.json   the daemon's life over a fake clock: {\"opened\":N} per identifier, then the exit",
     daemonSim},
};

}  // namespace

VerbTable powerDaemonVerbs()
{
    return kPowerDaemonVerbs;
}

}  // namespace qvctl
