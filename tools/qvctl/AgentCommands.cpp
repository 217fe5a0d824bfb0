#include <QCoreApplication>

#include "Agent/LoginItem.h"
#include "Agent/SatelliteRelauncher.h"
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
    static const QString usage = QStringLiteral("usage: qvctl agent relaunch [--give-up-after SECONDS]");
    auto environment = qv::agent::SatelliteRelauncher::production();
    environment.offer = nullptr;
    environment.notReopened = nullptr;
    if (args.size() == 3 && args[1] == QLatin1String("--give-up-after")) {
        bool ok = false;
        const qlonglong seconds = args[2].toLongLong(&ok);
        // A day at most: the wait is for an application to quit.
        if (!ok || seconds < 0 || seconds > 86400) {
            err(usage);
            return 2;
        }
        environment.giveUpAfter = std::chrono::seconds(seconds);
    } else if (args.size() != 1) {
        err(usage);
        return 2;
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

}  // namespace

// agent login-item on|off|status [--program PATH]
// Drives the agent's login item in $XDG_CONFIG_HOME/autostart; PATH replaces the installed agent's path.
// Output: "enabled" or "disabled"; a refused change prints its cause and exits 1.
int agent(const QStringList& args)
{
    if (args.value(0) == QLatin1String("relaunch"))
        return relaunch(args);
    const QString action = args.value(1);
    QString program = qv::SuiteBus::installedAgentPath();
    const qsizetype programAt = args.indexOf(QStringLiteral("--program"));
    if (programAt >= 0) {
        if (programAt + 1 >= args.size()) {
            err(QStringLiteral("usage: qvctl agent login-item on|off|status [--program PATH]"));
            return 2;
        }
        program = args[programAt + 1];
    }
    const bool known =
        action == QLatin1String("on") || action == QLatin1String("off") || action == QLatin1String("status");
    const qsizetype expected = programAt >= 0 ? 4 : 2;
    if (args.value(0) != QLatin1String("login-item") || !known || args.size() != expected
        || (programAt >= 0 && programAt != 2)) {
        err(QStringLiteral("usage: qvctl agent login-item on|off|status [--program PATH]"));
        return 2;
    }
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

}  // namespace qvctl
