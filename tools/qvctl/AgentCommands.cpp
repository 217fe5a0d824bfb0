#include <QCoreApplication>

#include "Agent/LoginItem.h"
#include "Agent/SatelliteRelauncher.h"
#include "BadInput.h"
#include "Commands.h"
#include "QuorvelleCore/Bus/SuiteBus.h"

namespace qvctl {

namespace {

// agent relaunch [--give-up-after SECONDS]
// Relaunches the running document applications as the agent does after a language change, without asking.
// Output: one line per application found, "relaunched ID", "relaunch-failed ID", "gave-up ID" or
// "cancelled ID", in the order they end; the relauncher's log lines go to standard error.
int relaunch(const QStringList& args)
{
    auto environment = qv::agent::SatelliteRelauncher::production();
    environment.offer = nullptr;
    environment.notReopened = nullptr;
    if (args.size() == 2 && args[0] == QLatin1String("--give-up-after")) {
        // A day at most: the wait is for an application to quit.
        environment.giveUpAfter = std::chrono::seconds(integerArgument(args[1], 0, 86400, "--give-up-after"));
    } else if (!args.isEmpty()) {
        return wrongLine();
    }
    qv::agent::SatelliteRelauncher relauncher(std::move(environment));
    auto report = [](const char* outcome) {
        return [outcome](const QString& bundleID) { out(QString::fromLatin1(outcome) + u' ' + bundleID); };
    };
    QObject::connect(&relauncher, &qv::agent::SatelliteRelauncher::relaunched, &relauncher, report("relaunched"));
    QObject::connect(&relauncher, &qv::agent::SatelliteRelauncher::relaunchFailed, &relauncher,
                     report("relaunch-failed"));
    QObject::connect(&relauncher, &qv::agent::SatelliteRelauncher::gaveUp, &relauncher, report("gave-up"));
    QObject::connect(&relauncher, &qv::agent::SatelliteRelauncher::cancelled, &relauncher, report("cancelled"));
    QObject::connect(&relauncher, &qv::agent::SatelliteRelauncher::idle, &relauncher,
                     [] { QCoreApplication::exit(0); });
    relauncher.relaunch(relauncher.runningSatellites());
    if (!relauncher.isObserving())
        return 0;
    return QCoreApplication::exec();
}

// agent login-item on|off|status [--program PATH]
// Drives the agent's login item in $XDG_CONFIG_HOME/autostart; PATH replaces the installed agent's path.
// Output: "enabled" or "disabled"; a refused change prints its cause and exits 1.
int loginItem(const QStringList& args)
{
    const QString action = args.value(0);
    QString program = qv::SuiteBus::installedAgentPath();
    const qsizetype programAt = args.indexOf(QStringLiteral("--program"));
    if (programAt >= 0) {
        if (programAt + 1 >= args.size())
            return wrongLine();
        program = args[programAt + 1];
    }
    const bool known =
        action == QLatin1String("on") || action == QLatin1String("off") || action == QLatin1String("status");
    const qsizetype expected = programAt >= 0 ? 3 : 1;
    if (!known || args.size() != expected || (programAt >= 0 && programAt != 1))
        return wrongLine();
    qv::agent::LoginItem item(qv::agent::LoginItem::defaultAutostartFolder(), program);
    if (action != QLatin1String("status")) {
        if (const auto changed = item.setEnabled(action == QLatin1String("on")); !changed) {
            err(changed.error().message);
            return 1;
        }
    }
    out(item.isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    return 0;
}

const Verb kAgentVerbs[] = {
    {"login-item",
     "on|off|status [--program PATH]   \"enabled\" or \"disabled\"; a refused change prints its cause, exit 1",
     loginItem},
    {"relaunch",
     "[--give-up-after SECONDS]   relaunches the running document applications without asking: \"relaunched ID\", "
     "\"relaunch-failed ID\", \"gave-up ID\" or \"cancelled ID\" as they end",
     relaunch},
};

}  // namespace

Subcommand agentSubcommand()
{
    return {"agent", "the agent's login item and its relaunch of the document applications", {kAgentVerbs}};
}

}  // namespace qvctl
