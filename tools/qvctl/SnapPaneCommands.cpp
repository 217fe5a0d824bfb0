// qvctl snap pane: the snapping preferences page in a window of its own, on the session's display.
//
//   qvctl snap pane
//       makes the production snap module over the real settings domain and the agent's system-settings controller
//       (the module is not started) and shows its preferences page in a scrolling window titled "snap pane".
//       Prints "shown" once the window is shown. Standard input reaching its end, or the window being closed,
//       ends the command (exit 0). Without a display: "no display" on standard error, exit 1.

#include <memory>

#include <QApplication>
#include <QScrollArea>
#include <QSocketNotifier>
#include <unistd.h>

#include "Agent/AppDelegate.h"
#include "Commands.h"
#include "ModuleHost.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "Snap/SnapModuleFactory.h"
#include "Verbs.h"

namespace qvctl {

int snapPane(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    const auto production = qv::agent::AppDelegate::Services::production({}, {});
    const std::unique_ptr<qvctl::ModuleHost> host = qvctl::ModuleHost::create(production.settings());
    if (!host) {
        err(QStringLiteral("qvctl snap pane: no display"));
        return 1;
    }
    const std::shared_ptr<qv::snap::SnapModule> module = qv::snap::makeSnapModule(host->services());

    QScrollArea window;
    window.setObjectName(QStringLiteral("snap.pane.window"));
    window.setAccessibleName(QStringLiteral("snap pane"));
    window.setWindowTitle(QStringLiteral("snap pane"));
    window.setWidgetResizable(true);
    window.setWidget(module->makePreferencesPane(qv::ModulePaneContext{}, nullptr));
    window.resize(620, 760);
    window.show();
    out(QStringLiteral("shown"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
        }
    });
    return QApplication::exec();
}

namespace {

const Verb kSnapPaneVerbs[] = {
    {"pane", "   the snapping preferences page in a window of its own, until standard input ends", snapPane},
};

}  // namespace

VerbTable snapPaneVerbs()
{
    return kSnapPaneVerbs;
}

}  // namespace qvctl
