// qvctl energy: the keep-awake module's settings, rule, registrar and client from outside.
//   energy settings [JSON]            the record in its stored form, from JSON or the domain's "energy.settings";
//                                     the lenient reader's lines go to stderr
//   energy decide --policy P (--ac | --battery [--percent N]) [--allow-battery] [--floor N]
//                                     true or false
//   energy registrar status|register|unregister|approve
//                                     runs the operation (approve: the approval dialog's call, without the
//                                     dialog), then prints the status's raw text, or the error on stderr (exit 1)
//   energy client --socket PATH [--battery] [--floor N] [--lease S]
//                                     the production client holding that request until stdin closes; one line per
//                                     event: {"status":{…}}, {"unreachable":"…"} or {"version":…,"build":"…"}
//   energy backoff N                  the first N reconnect delays in seconds, one per line
//   energy state-line STATE_JSON      the pane's state line of {"state":…,"isAdmin":…,"status":{…}} as
//                                     {"key":…,"text":…,"symbol":…,"warning":…,"offersSettings":…}, or "none"
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QJsonObject>
#include <QSocketNotifier>

#include "Commands.h"
#include "Energy/EnergySettings.h"
#include "Energy/EnergyStateLine.h"
#include "Energy/SocketPowerHelperClient.h"
#include "Energy/SystemdPowerHelperRegistrar.h"
#include "PowerCommands.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qvctl {

namespace {

using namespace qv::energy;

/// A decimal argument within [low, high]; nothing otherwise.
std::optional<qint64> bounded(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

int settings(const QStringList& args)
{
    if (args.size() > 1) {
        err(QStringLiteral("usage: qvctl energy settings [JSON]"));
        return 2;
    }
    EnergySettings record;
    if (args.size() == 1) {
        const auto json = parseJson(args[0]);
        if (!json) {
            err(QStringLiteral("qvctl energy settings: not JSON"));
            return 2;
        }
        record = qv::json::decode<EnergySettings>(*json).value_or(EnergySettings{});
    } else {
        record = qv::RerurSettings::settingsStore()->load(EnergySettings::key(), EnergySettings{});
    }
    out(QString::fromUtf8(qv::json::toBytes(record.toJson())));
    return 0;
}

int decide(const QStringList& args)
{
    std::optional<LidPolicy> policy;
    std::optional<bool> onAC;
    std::optional<qint64> percent;
    bool allow = false;
    qint64 floor = qv::powerhelper::BatteryKeepAwake::defaultFloor;
    bool ok = true;
    for (qsizetype i = 0; ok && i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--policy") && i + 1 < args.size()) {
            policy = qv::enumFromString<LidPolicy>(args[++i]);
            ok = policy.has_value();
        } else if (a == QLatin1String("--ac") && !onAC) {
            onAC = true;
        } else if (a == QLatin1String("--battery") && !onAC) {
            onAC = false;
        } else if (a == QLatin1String("--percent") && i + 1 < args.size()) {
            percent = bounded(args[++i], -1000, 1000);
            ok = percent.has_value();
        } else if (a == QLatin1String("--allow-battery")) {
            allow = true;
        } else if (a == QLatin1String("--floor") && i + 1 < args.size()) {
            const auto f = bounded(args[++i], -1000, 1000);
            ok = f.has_value();
            floor = f.value_or(floor);
        } else {
            ok = false;
        }
    }
    if (!ok || !policy || !onAC || (*onAC && percent)) {
        err(QStringLiteral("usage: qvctl energy decide --policy sleep|stayAwake (--ac | --battery [--percent N]) "
                           "[--allow-battery] [--floor N]"));
        return 2;
    }
    out(LidPolicyEngine::decide(*policy, *onAC, percent, {allow, floor}) ? QStringLiteral("true")
                                                                         : QStringLiteral("false"));
    return 0;
}

int registrar(const QStringList& args)
{
    const QString verb = args.value(0);
    static const QStringList verbs{QStringLiteral("status"), QStringLiteral("register"), QStringLiteral("unregister"),
                                   QStringLiteral("approve")};
    if (args.size() != 1 || !verbs.contains(verb)) {
        err(QStringLiteral("usage: qvctl energy registrar status|register|unregister|approve"));
        return 2;
    }
    SystemdPowerHelperRegistrar r;
    std::optional<QString> failure;
    if (verb == QLatin1String("register")) {
        if (auto done = r.registerHelper(); !done)
            failure = done.error();
    } else if (verb == QLatin1String("unregister")) {
        if (auto done = r.unregisterHelper(); !done)
            failure = done.error();
    } else if (verb == QLatin1String("approve")) {
        QString error;
        QObject::connect(&r, &PowerHelperRegistering::approvalFinished, [&error](const QString& e) {
            error = e;
            QCoreApplication::exit(0);
        });
        r.requestApproval();
        QCoreApplication::exec();
        if (!error.isEmpty())
            failure = error;
    }
    if (failure) {
        err(*failure);
        return 1;
    }
    out(qv::rawString(r.status()));
    return 0;
}

QJsonObject eventJson(const PowerHelperClientEvent& e)
{
    switch (e.kind) {
    case PowerHelperClientEvent::Kind::status:
        return QJsonObject{{QStringLiteral("status"), statusJson(*e.status)}};
    case PowerHelperClientEvent::Kind::unreachable:
        return QJsonObject{{QStringLiteral("unreachable"), e.reason}};
    case PowerHelperClientEvent::Kind::version:
        break;
    }
    return qv::json::orderedObject(
        {{QStringLiteral("version"), double(e.protocolVersion)}, {QStringLiteral("build"), e.build}});
}

int client(const QStringList& args)
{
    QString socket;
    bool battery = false;
    qint64 floor = qv::powerhelper::BatteryKeepAwake::defaultFloor;
    qint64 lease = 60;
    bool ok = true;
    for (qsizetype i = 0; ok && i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--socket") && i + 1 < args.size()) {
            socket = args[++i];
        } else if (a == QLatin1String("--battery")) {
            battery = true;
        } else if (a == QLatin1String("--floor") && i + 1 < args.size()) {
            const auto v = bounded(args[++i], 0, 100);
            ok = v.has_value();
            floor = v.value_or(floor);
        } else if (a == QLatin1String("--lease") && i + 1 < args.size()) {
            const auto v = bounded(args[++i], 0, 86400);
            ok = v.has_value();
            lease = v.value_or(lease);
        } else {
            ok = false;
        }
    }
    if (!ok || socket.isEmpty()) {
        err(QStringLiteral("usage: qvctl energy client --socket PATH [--battery] [--floor N] [--lease S]"));
        return 2;
    }
    SocketPowerHelperClient c(SocketPowerHelperClient::socketConnector(socket, 0));
    QObject::connect(&c, &PowerHelperClienting::eventOccurred, [](const PowerHelperClientEvent& e) {
        printJson(eventJson(e));
        std::fflush(stdout);
    });
    // Standard input is watched on a thread of its own: its end ends the command on the main loop.
    std::thread reader([] {
        char buffer[256];
        while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {}
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    c.hold(qv::powerhelper::KeepAwakeRequest(battery, floor, lease));
    QCoreApplication::exec();
    c.release();
    reader.join();
    return 0;
}

int backoff(const QStringList& args)
{
    const auto n = args.size() == 1 ? bounded(args[0], 0, 1000) : std::nullopt;
    if (!n) {
        err(QStringLiteral("usage: qvctl energy backoff N (0 to 1000)"));
        return 2;
    }
    ReconnectBackoff b;
    for (qint64 i = 0; i < *n; ++i)
        out(QString::number(std::chrono::duration_cast<std::chrono::seconds>(b.next()).count()));
    return 0;
}

int stateLine(const QStringList& args)
{
    const auto json = args.size() == 1 ? parseJson(args[0]) : std::nullopt;
    const QJsonObject o = json ? json->toObject() : QJsonObject();
    static const std::array<std::pair<const char*, EnergyHelperState::Kind>, 6> kinds{{
        {"needsApproval", EnergyHelperState::Kind::needsApproval},
        {"helper", EnergyHelperState::Kind::helper},
        {"inactive", EnergyHelperState::Kind::inactive},
        {"connecting", EnergyHelperState::Kind::connecting},
        {"unreachable", EnergyHelperState::Kind::unreachable},
        {"registrationFailed", EnergyHelperState::Kind::registrationFailed},
    }};
    std::optional<EnergyHelperState> state;
    const QString name = o.value(QStringLiteral("state")).toString();
    for (const auto& [text, kind] : kinds) {
        if (name == QLatin1String(text))
            state = EnergyHelperState::of(kind);
    }
    if (state && state->kind == EnergyHelperState::Kind::needsApproval)
        state->isAdmin = o.value(QStringLiteral("isAdmin")).toBool();
    if (state && state->kind == EnergyHelperState::Kind::helper) {
        state->status = statusFromJson(o.value(QStringLiteral("status")));
        if (!state->status)
            state.reset();
    }
    if (!state) {
        err(QStringLiteral("usage: qvctl energy state-line '{\"state\":\"needsApproval|helper|inactive|connecting|"
                           "unreachable|registrationFailed\",\"isAdmin\":Bool,\"status\":{…}}'"));
        return 2;
    }
    const auto line = EnergyStateLine::of(*state);
    if (!line) {
        out(QStringLiteral("none"));
        return 0;
    }
    printJson(qv::json::orderedObject({{QStringLiteral("key"), line->key},
                                       {QStringLiteral("text"), line->text},
                                       {QStringLiteral("symbol"), line->symbolName},
                                       {QStringLiteral("warning"), line->isWarning},
                                       {QStringLiteral("offersSettings"), line->offersSettings}}));
    return 0;
}

}  // namespace

int energy(const QStringList& args)
{
    const QString verb = args.value(0);
    const QStringList rest = args.mid(1);
    if (verb == QLatin1String("settings"))
        return settings(rest);
    if (verb == QLatin1String("decide"))
        return decide(rest);
    if (verb == QLatin1String("registrar"))
        return registrar(rest);
    if (verb == QLatin1String("client"))
        return client(rest);
    if (verb == QLatin1String("backoff"))
        return backoff(rest);
    if (verb == QLatin1String("state-line"))
        return stateLine(rest);
    err(QStringLiteral("usage: qvctl energy settings|decide|registrar|client|backoff|state-line ..."));
    return 2;
}

}  // namespace qvctl
