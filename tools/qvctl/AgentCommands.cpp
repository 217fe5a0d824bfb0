#include "Agent/LoginItem.h"
#include "Commands.h"
#include "QuorvelleCore/Bus/SuiteBus.h"

namespace qvctl {

// agent login-item on|off|status [--program PATH]
// Drives the agent's login item in $XDG_CONFIG_HOME/autostart; PATH replaces the installed agent's path.
// Output: "enabled" or "disabled"; a refused change prints its cause and exits 1.
int agent(const QStringList& args)
{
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
