// qvctl clipboard live [--settings JSON]: the clipboard module as the agent builds it, on the session's display, its
// hot key registered through the module coordinator. Prints {"running": true}, then one line per event until stdin
// closes or the process is killed:
//   {"history": [{"kind", "key"}...]}       the history after each change, newest first
//   {"panel": "shown", "geometry": [x, y, w, h]} / {"panel": "hidden"}   Qt's top-down geometry
//   {"keyboard": "taken"}                          the shown panel took the keyboard
//   {"performed": {"changeCount", "pasted", "paste"}}   a choice or copy written ("paste": a paste was wanted)
//   {"beep": true}
//   {"hotkeyError": TEXT}                   the coordinator could not register the claim
// JSON: a clipboard settings record, kept in memory only; without it the suite's stored record is used.
// Standard input takes "stop" and "start", one a line, each answered by {"running": B}.

#include <memory>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSocketNotifier>

#include <unistd.h>

#include "Agent/AppDelegate.h"
#include "ClipboardX11/ClipboardModuleFactory.h"
#include "Commands.h"
#include "ModuleHost.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/HotkeyServicing.h"
#include "QuorvelleCore/Modules/ModuleCoordinator.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleUI/ModuleServices.h"

namespace qvctl {

namespace {

using namespace qv::clipboard;

QString errorText(const qv::HotkeyError& error)
{
    return std::visit(qv::overloaded{
                          [](const qv::hotkeyerror::RegistrationFailed& e) {
                              return QStringLiteral("registrationFailed(%1)").arg(e.status);
                          },
                          [](const qv::hotkeyerror::Conflict&) { return QStringLiteral("conflict"); },
                      },
                      error);
}

void printHistory(const ClipboardModule& module)
{
    QJsonArray items;
    if (const ClipboardStore* store = module.store()) {
        for (const ClipboardItem& item : store->items())
            items.append(qv::json::orderedObject(
                {{QStringLiteral("kind"), qv::rawString(item.kind())}, {QStringLiteral("key"), item.contentKey()}}));
    }
    printJson(QJsonObject{{QStringLiteral("history"), items}});
}

}  // namespace

int clipboardLive(const QStringList& args)
{
    std::optional<ClipboardSettings> given;
    if (args.size() == 2 && args[0] == QLatin1String("--settings")) {
        const auto decoded = qv::json::decodeBytes<ClipboardSettings>(args[1].toUtf8());
        if (!decoded) {
            err(QStringLiteral("qvctl clipboard live: --settings: ") + decoded.error().description);
            return 2;
        }
        given = decoded->validated();
    } else if (!args.isEmpty())
        return wrongLine();

    const auto production = qv::agent::AppDelegate::Services::production({}, {});
    std::unique_ptr<qv::SettingsStore> settings =
        given ? std::make_unique<qv::SettingsStore>(
            std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
            qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>()))
              : production.settings();
    if (given) {
        if (const auto saved = settings->save(*given, ClipboardSettings::key()); !saved) {
            err(QStringLiteral("qvctl clipboard live: the record was not kept: %1").arg(saved.error()));
            return 1;
        }
    }
    const std::unique_ptr<qvctl::ModuleHost> host = qvctl::ModuleHost::create(std::move(settings));
    if (!host) {
        err(QStringLiteral("qvctl clipboard live: no display"));
        return 1;
    }
    const std::unique_ptr<qv::HotkeyServicing> hotkeys = production.hotkeys();
    qv::ModuleRegistry modules(host->settings());
    qv::ModuleCoordinator coordinator(modules, *hotkeys);
    QObject::connect(&coordinator, &qv::ModuleCoordinator::hotkeyErrorOccurred, &coordinator,
                     [](const QString&, const qv::HotkeyError& error) {
                         printJson(QJsonObject{{QStringLiteral("hotkeyError"), errorText(error)}});
                     });
    const std::shared_ptr<ClipboardModule> module = makeClipboardModule(host->services());
    ClipboardModule* raw = module.get();
    QObject::connect(raw, &qv::Module::hotkeysChanged, &coordinator,
                     [&coordinator, id = module->id()] { coordinator.refreshHotkeys(id); });
    QObject::connect(raw, &ClipboardModule::historyChanged, raw, [raw] { printHistory(*raw); });
    QObject::connect(raw, &ClipboardModule::panelShown, raw, [](QRect g) {
        printJson(
            qv::json::orderedObject({{QStringLiteral("panel"), QStringLiteral("shown")},
                                     {QStringLiteral("geometry"), QJsonArray{g.x(), g.y(), g.width(), g.height()}}}));
    });
    QObject::connect(raw, &ClipboardModule::panelTookKeyboard, raw, [] {
        printJson(QJsonObject{{QStringLiteral("keyboard"), QStringLiteral("taken")}});
    });
    QObject::connect(raw, &ClipboardModule::panelHidden, raw, [] {
        printJson(QJsonObject{{QStringLiteral("panel"), QStringLiteral("hidden")}});
    });
    QObject::connect(raw, &ClipboardModule::performed, raw, [](const PasteOutcome& outcome, bool wantedPaste) {
        printJson(QJsonObject{{QStringLiteral("performed"),
                               qv::json::orderedObject({{QStringLiteral("changeCount"), double(outcome.changeCount)},
                                                        {QStringLiteral("pasted"), outcome.pasted},
                                                        {QStringLiteral("paste"), wantedPaste}})}});
    });
    QObject::connect(raw, &ClipboardModule::beeped, raw, [] {
        printJson(QJsonObject{{QStringLiteral("beep"), true}});
    });
    modules.registerModule(module);

    host->start();
    coordinator.setEnabled(true, module->id());
    if (!module->isRunning()) {
        err(QStringLiteral("qvctl clipboard live: the module did not start"));
        return 1;
    }
    printJson(QJsonObject{{QStringLiteral("running"), true}});

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&input, &pending, raw] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, qsizetype(n));
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "stop")
                raw->stop();
            else if (line == "start")
                (void)raw->start();
            else
                continue;
            printJson(QJsonObject{{QStringLiteral("running"), raw->isRunning()}});
        }
    });
    const int status = QCoreApplication::exec();
    coordinator.stopAll();
    return status;
}

}  // namespace qvctl
