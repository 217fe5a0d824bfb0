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
//   energy run --socket PATH [--build B] [--admin yes|no] [--consent yes|no] [--battery-confirm yes|no]
//              [--lid open|closed|unknown] [--external-display yes|no]
//                                     the production module on the real domain, registrar and client (a question not
//                                     answered by an option is the real alert); stdin commands: start, stop, enable,
//                                     disable, menu, choose 0|1, consent [true|false], decline, apply REASON,
//                                     activate, holding. Prints {"helperState":…} at each change, the menu's items as
//                                     {"title":…,"checked":…}, true or false for holding, and the
//                                     "app.quorvelle.energy" lines as they are logged
//   energy state-line STATE_JSON      the pane's state line of {"state":…,"isAdmin":…,"status":{…}} as
//                                     {"key":…,"text":…,"symbol":…,"warning":…,"offersSettings":…}, or "none"
#include <cstdio>
#include <thread>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSocketNotifier>

#include "Commands.h"
#include "Energy/EnergyModule.h"
#include "Energy/EnergySettings.h"
#include "Energy/EnergyStateLine.h"
#include "Energy/EnergySystem.h"
#include "Energy/SocketPowerHelperClient.h"
#include "Energy/SystemdPowerHelperRegistrar.h"
#include "PowerCommands.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::energy;

/// A decimal argument within [low, high]; nothing otherwise.
std::optional<qint64> bounded(const QString& text, qint64 low, qint64 high)
{
    return wholeNumber(text, low, high);
}

int energySettings(const QStringList& args)
{
    if (args.size() > 1)
        return wrongLine();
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

int energyDecide(const QStringList& args)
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
    if (!ok || !policy || !onAC || (*onAC && percent))
        return wrongLine();
    out(LidPolicyEngine::decide(*policy, *onAC, percent, {allow, floor}) ? QStringLiteral("true")
                                                                         : QStringLiteral("false"));
    return 0;
}

int registrar(const QStringList& args)
{
    const QString verb = args.value(0);
    static const QStringList verbs{QStringLiteral("status"), QStringLiteral("register"), QStringLiteral("unregister"),
                                   QStringLiteral("approve")};
    if (args.size() != 1 || !verbs.contains(verb))
        return wrongLine();
    SystemdPowerHelperRegistrar r;
    // The registrar never waits for systemd; this command does, as its answer is what it reports. The question
    // itself is bounded.
    const auto ask = [&r] {
        r.refreshStatus();
        while (r.isAsking())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    };
    ask();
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
    ask();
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
    if (!ok || socket.isEmpty())
        return wrongLine();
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
    if (!n)
        return wrongLine();
    ReconnectBackoff b;
    for (qint64 i = 0; i < *n; ++i)
        out(QString::number(std::chrono::duration_cast<std::chrono::seconds>(b.next()).count()));
    return 0;
}

QJsonObject helperStateJson(const EnergyHelperState& state)
{
    static const char* const names[] = {"needsApproval",      "helper",  "inactive", "connecting", "unreachable",
                                        "registrationFailed", "checking"};
    QList<std::pair<QString, QJsonValue>> members{
        {QStringLiteral("state"), QString::fromLatin1(names[int(state.kind)])}};
    if (state.kind == EnergyHelperState::Kind::needsApproval)
        members.append({QStringLiteral("isAdmin"), state.isAdmin});
    if (state.status)
        members.append({QStringLiteral("status"), statusJson(*state.status)});
    return qv::json::orderedObject(members);
}

std::optional<bool> yesNo(const QString& text)
{
    if (text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("no"))
        return false;
    return std::nullopt;
}

QtMessageHandler g_energyPreviousHandler = nullptr;

void printEnergyLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("app.quorvelle.energy")) {
        out(message);
        std::fflush(stdout);
        return;
    }
    if (g_energyPreviousHandler)
        g_energyPreviousHandler(type, context, message);
}

int run(const QStringList& args)
{
    QString socket;
    QString build = qv::BundleVersion::current().build;
    std::optional<bool> admin, consent, batteryConfirm, external;
    std::optional<std::optional<bool>> lid;
    bool ok = true;
    for (qsizetype i = 0; ok && i + 1 < args.size(); i += 2) {
        const QString& a = args[i];
        const QString& v = args[i + 1];
        if (a == QLatin1String("--socket"))
            socket = v;
        else if (a == QLatin1String("--build"))
            build = v;
        else if (a == QLatin1String("--admin"))
            ok = (admin = yesNo(v)).has_value();
        else if (a == QLatin1String("--consent"))
            ok = (consent = yesNo(v)).has_value();
        else if (a == QLatin1String("--battery-confirm"))
            ok = (batteryConfirm = yesNo(v)).has_value();
        else if (a == QLatin1String("--external-display"))
            ok = (external = yesNo(v)).has_value();
        else if (a == QLatin1String("--lid") && v == QLatin1String("open"))
            lid = std::optional(false);
        else if (a == QLatin1String("--lid") && v == QLatin1String("closed"))
            lid = std::optional(true);
        else if (a == QLatin1String("--lid") && v == QLatin1String("unknown"))
            lid = std::optional<bool>();
        else
            ok = false;
    }
    if (!ok || socket.isEmpty() || args.size() % 2 != 0)
        return wrongLine();
    g_energyPreviousHandler = qInstallMessageHandler(printEnergyLines);
    // The module's alerts and the approval dialog are its only windows: closing one must not end the run.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(false);
    auto store = qv::RerurSettings::settingsStore();
    auto registrar = std::make_unique<SystemdPowerHelperRegistrar>();
    EnergyModule::Environment e{
        *store,
        std::move(registrar),
        std::make_unique<SocketPowerHelperClient>(SocketPowerHelperClient::socketConnector(socket, 0)),
        build,
        admin ? std::function<bool()>([v = *admin] { return v; }) : &EnergySystem::currentUserIsAdmin,
        EnergySystem::applicationActivation(),
        batteryConfirm ? std::function<bool()>([v = *batteryConfirm] { return v; }) : &EnergySystem::confirmBattery,
        consent ? std::function<bool()>([v = *consent] { return v; }) : &EnergySystem::confirmConsent,
        std::chrono::seconds(1),
        lid ? std::function<std::optional<bool>()>([v = *lid] { return v; }) : &EnergySystem::lidClosed,
        external ? std::function<bool()>([v = *external] { return v; }) : &EnergySystem::hasActiveExternalDisplay,
        nullptr,
    };
    EnergyModule module(std::move(e));
    QObject::connect(&module, &EnergyModule::helperStateChanged, [](const EnergyHelperState& state) {
        printJson(QJsonObject{{QStringLiteral("helperState"), helperStateJson(state)}});
        std::fflush(stdout);
    });
    const auto command = [&module](const QString& line) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        const QString verb = words.value(0);
        if (verb == QLatin1String("start") || verb == QLatin1String("enable")) {
            (void)module.userEnabled();  // never fails
        } else if (verb == QLatin1String("stop")) {
            module.stop();
        } else if (verb == QLatin1String("disable")) {
            module.userDisabled();
        } else if (verb == QLatin1String("menu")) {
            const auto items = module.menuItems(nullptr);
            for (QAction* item : items)
                printJson(qv::json::orderedObject(
                    {{QStringLiteral("title"), item->text()}, {QStringLiteral("checked"), item->isChecked()}}));
            qDeleteAll(items);
        } else if (verb == QLatin1String("choose")
                   && (words.value(1) == QLatin1String("0") || words.value(1) == QLatin1String("1"))) {
            const auto items = module.menuItems(nullptr);
            items[words.value(1).toInt()]->trigger();
            qDeleteAll(items);
        } else if (verb == QLatin1String("consent")) {
            const QString v = words.value(1);
            module.consentToStayAwake(v == QLatin1String("true")    ? std::optional(true)
                                      : v == QLatin1String("false") ? std::optional(false)
                                                                    : std::nullopt);
        } else if (verb == QLatin1String("decline")) {
            module.declineSavedStayAwake();
        } else if (verb == QLatin1String("apply") && words.size() == 2) {
            module.apply(words[1]);
        } else if (verb == QLatin1String("activate")) {
            module.apply(QStringLiteral("ativação"));
        } else if (verb == QLatin1String("holding")) {
            out(module.isHoldingWithLidClosed() ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (!verb.isEmpty()) {
            err(QStringLiteral("qvctl energy run: unknown command \"%1\"").arg(line));
        }
        std::fflush(stdout);
    };
    // Lines are read on a thread of their own and run on the main loop, one by one.
    std::thread reader([&command] {
        char buffer[4096];
        while (std::fgets(buffer, sizeof(buffer), stdin)) {
            const QString line = QString::fromUtf8(buffer).trimmed();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&command, line] { command(line); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    module.stop();
    reader.join();
    qInstallMessageHandler(g_energyPreviousHandler);
    return 0;
}

int stateLine(const QStringList& args)
{
    const auto json = args.size() == 1 ? parseJson(args[0]) : std::nullopt;
    const QJsonObject o = json ? json->toObject() : QJsonObject();
    static const std::array<std::pair<const char*, EnergyHelperState::Kind>, 7> kinds{{
        {"needsApproval", EnergyHelperState::Kind::needsApproval},
        {"helper", EnergyHelperState::Kind::helper},
        {"inactive", EnergyHelperState::Kind::inactive},
        {"connecting", EnergyHelperState::Kind::connecting},
        {"unreachable", EnergyHelperState::Kind::unreachable},
        {"registrationFailed", EnergyHelperState::Kind::registrationFailed},
        {"checking", EnergyHelperState::Kind::checking},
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
    if (!state)
        return wrongLine();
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

const Verb kEnergyVerbs[] = {
    {"settings", "[JSON]   the record in its stored form, from JSON or the domain's \"energy.settings\"",
     energySettings},
    {"decide", "--policy P (--ac | --battery [--percent N]) [--allow-battery] [--floor N]   true or false",
     energyDecide},
    {"registrar",
     "status|register|unregister|approve   runs the operation, then the status's raw text, or the error (exit 1)",
     registrar},
    {"client",
     "--socket PATH [--battery] [--floor N] [--lease S]   the production client holding the request until stdin "
     "closes, one line per event",
     client},
    {"backoff", "N   the first N reconnect delays in seconds, one a line", backoff},
    {"state-line",
     "STATE_JSON   the pane's state line as {\"key\",\"text\",\"symbol\",\"warning\",\"offersSettings\"}, "
     "or \"none\"",
     stateLine},
    {"run",
     "--socket PATH [--build B] [--admin yes|no] [--consent yes|no] [--battery-confirm yes|no] "
     "[--lid open|closed|unknown] [--external-display yes|no]   the production module; commands on stdin "
     "(EnergyCommands.cpp)",
     run},
};

}  // namespace

Subcommand energySubcommand()
{
    return {"energy",
            "the keep-awake module's record, rule, registrar, client and pane line (formats: EnergyCommands.cpp)",
            {kEnergyVerbs}};
}

}  // namespace qvctl
