// qvctl updates newer A B
//   "true" when version A is newer than B in the update policy's numeric order, else "false".
// qvctl updates simulate SCRIPT.json
//   Plays SCRIPT.json against the update controller over the scripted engine, the suite domain of
//   $XDG_CONFIG_HOME, a recording notifier and a manual clock; one line per status change, key write or removal,
//   notice, reply and timer change. The script format and the lines: qvctl updates simulate --help.
// qvctl updates notify available|installed VERSION
//   Posts the notice through the agent's notifier on the session bus, as if run from the installed agent, and
//   prints "posted ID CATEGORY" once the server numbered it; without a notification service it exits 1.
// A malformed command line or script exits 2.
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "Agent/UpdateNotifier.h"
#include "Agent/UpdateSimulation.h"
#include "Commands.h"
#include "QuorvelleCore/Satellites/UpdatePolicy.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

namespace qvctl {

namespace {


const char kSimulateHelp[] = R"(usage: qvctl updates simulate SCRIPT.json

SCRIPT.json: {"running": "1.0", "installed": true, "feed": "...", "key": "...", "engine": true,
  "preferences": {"installAutomatically": bool, "notify": bool}, "window": bool,
  "engineState": {"canCheck", "inProgress", "downloadsAutomatically": bool, "lastCheck": seconds since 2001,
                  "startError": text},
  "steps": [STEP, ...]}                      every member optional
STEP: {"do": NAME, ...}
  start | restart | checkNow | installNow | applyPreferences | prompt {"install", "enableAutomatic"} |
  userCheckBegan | updateFound {"version", "userInitiated", "downloaded"} | noUpdateFound |
  updaterError {"description"} | downloadStarted | readyToInstall | installing | installed | dismiss |
  validUpdate {"version"} | didNotFind | willInstallOnQuit {"version"} | willInstall {"version"} |
  downloadFailed {"version", "description"} | abort {"code", "description"} | finishCycle |
  wait {"ms": 0 to 86400000} | set {"preferences", "window", "energy", "ledger": {ID: true|false|null},
  "engineState"}
Lines: status KIND[(V)] | write KEY V | remove KEY | notice available|installed V | reply install|dismiss |
  acknowledged | immediate-install | blockers [IDS] | retry on|off | can-check BOOL | last-check S|none |
  engine user-check|background-check | available BOOL | set installAutomatically BOOL)";

int updatesNewer(const QStringList& args)
{
    if (args.size() != 3) {
        return wrongLine();
    }
    out(qv::UpdatePolicy::isVersion(args[1], args[2]) ? QStringLiteral("true") : QStringLiteral("false"));
    return 0;
}

int updatesSimulate(const QStringList& args)
{
    if (args.size() == 2 && args[1] == QLatin1String("--help")) {
        out(QString::fromUtf8(kSimulateHelp));
        return 0;
    }
    if (args.size() != 2) {
        return wrongLine();
    }
    QFile file(args[1]);
    // A script is small: a larger file is no script.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024) {
        err(QStringLiteral("qvctl updates simulate: cannot read %1").arg(args[1]));
        return 2;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        err(QStringLiteral("qvctl updates simulate: the script is not a JSON object"));
        return 2;
    }
    const auto played = qv::agent::UpdateSimulation::run(doc.object(), qv::UserDefaults::rerur(),
                                                         [](const QString& line) { out(line); });
    if (!played) {
        err(QStringLiteral("qvctl updates simulate: ") + played.error());
        return 2;
    }
    return 0;
}

int updatesNotify(const QStringList& args)
{
    if (args.size() != 3 || (args[1] != QLatin1String("available") && args[1] != QLatin1String("installed"))) {
        return wrongLine();
    }
    qv::agent::UpdateNotifier notifier([] { return true; });
    if (!notifier.isSystemDeliveryPossible()) {
        err(QStringLiteral("qvctl updates notify: no notification service on the session bus"));
        return 1;
    }
    int status = 1;
    QObject::connect(&notifier, &qv::agent::UpdateNotifier::posted, &notifier,
                     [&status](quint32 id, const QString& category) {
                         out(QStringLiteral("posted %1 %2").arg(id).arg(category));
                         status = 0;
                         QCoreApplication::exit(0);
                     });
    // The server answers at once when it answers at all.
    QTimer::singleShot(10000, &notifier, [] { QCoreApplication::exit(1); });
    if (args[1] == QLatin1String("available"))
        notifier.postAvailable(args[2]);
    else
        notifier.postInstalled(args[2]);
    QCoreApplication::exec();
    if (status != 0)
        err(QStringLiteral("qvctl updates notify: the server did not take the notice"));
    return status;
}

}  // namespace

namespace {

// The verbs read their arguments with the verb's name first.
const Verb kUpdateVerbs[] = {
    {"newer", "A B   true when version A is newer than B, by the update policy's order",
     [](const QStringList& args) { return updatesNewer(QStringList{QStringLiteral("newer")} + args); }},
    {"simulate", "SCRIPT.json   the update controller over a scripted engine (updates simulate --help)",
     [](const QStringList& args) { return updatesSimulate(QStringList{QStringLiteral("simulate")} + args); }},
    {"notify", "available|installed VERSION   a notice through the agent's notifier",
     [](const QStringList& args) { return updatesNotify(QStringList{QStringLiteral("notify")} + args); }},
};

}  // namespace

Subcommand updatesSubcommand()
{
    return {"updates", "the agent's update policy, controller and notifier", {kUpdateVerbs}};
}

}  // namespace qvctl
