// qvctl snap run: the snap module as the agent runs it, on the session's display and the real settings domain.
//
//   qvctl snap run [--settings JSON] [--move-deadline MS]
//       stores the record under "snap" first when given, then registers the production module with a module
//       registry and coordinator over the X11 hot-key service and starts it as the agent does at launch. MS (1 ...
//       600000, the agent's 250 when absent) is how long a move the module asks for waits for the window manager's
//       confirmation before the window's frame is read back, for a caller whose window manager runs slow. Prints every
//       line of the category "app.quorvelle.snap" verbatim; "hotkey error MODULE registrationFailed(CODE)" or
//       "hotkey error MODULE conflict" once per failed registration; "running" once the module runs (exit 1 with
//       "not running: MESSAGE" when it refuses); and after each change of the standing groups one line
//       {"groups": [{"id": N, "layoutID": S, "windowIDs": [N, ...]}]}. Standard input reaching its end stops the
//       module (putting the desktop's tiling back) and ends the command. Lines of snap assist and of the divider
//       overlays come through the category. On standard error, "keys on" and "keys off" each time the global input
//       listener starts or stops watching keys (Escape during a drag).
//   qvctl snap assist-candidates [--exclude ID,...] [--limit N]
//       the windows snap assist would offer now, most recent first: {"candidates": [{"id": N, "pid": N,
//       "title": S}]}; windows on another desktop, minimised, full screen or excluded are left out; at most N (12).

#include <chrono>
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <unistd.h>

#include "Agent/AgentApp.h"
#include "Agent/AppDelegate.h"
#include "BadInput.h"
#include "Commands.h"
#include "ModuleHost.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/HotkeyServicing.h"
#include "QuorvelleCore/Modules/ModuleCoordinator.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/SystemSettingControlling.h"
#include "QuorvelleUI/ModuleServices.h"
#include "Snap/GroupManager.h"
#include "Snap/SnapAssistGrid.h"
#include "Snap/SnapModuleFactory.h"
#include "Snap/SnapSettings.h"
#include "Verbs.h"
#include "WindowKit/DelayScheduler.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowObserving.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowRegistryFeeder.h"
#include "WindowKit/WindowService.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

namespace json = qv::json;

QtMessageHandler g_previousHandler = nullptr;

void printSnapLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "app.quorvelle.snap") == 0) {
        out(message);
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void printGroups(const qv::snap::GroupManager* manager)
{
    QJsonArray groups;
    if (manager) {
        for (const qv::snap::SnapGroup& group : manager->groups()) {
            QJsonArray ids;
            for (const qv::snap::SnapMember& member : group.members)
                ids.append(member.window.id ? qint64(*member.window.id) : -1);
            groups.append(json::orderedObject({{QStringLiteral("id"), group.id},
                                               {QStringLiteral("layoutID"), group.layoutID},
                                               {QStringLiteral("windowIDs"), ids}}));
        }
    }
    printJson(json::orderedObject({{QStringLiteral("groups"), groups}}));
}

QString hotkeyErrorText(const qv::HotkeyError& error)
{
    return std::visit(qv::overloaded{
                          [](const qv::hotkeyerror::RegistrationFailed& e) {
                              return QStringLiteral("registrationFailed(%1)").arg(e.status);
                          },
                          [](const qv::hotkeyerror::Conflict&) { return QStringLiteral("conflict"); },
                      },
                      error);
}

}  // namespace

int snapRun(const QStringList& args)
{
    QStringList rest = args;
    const std::optional<QString> settingsJson = takeOption(rest, "--settings");
    const std::optional<QString> deadlineText = takeOption(rest, "--move-deadline");
    if (!rest.isEmpty())
        return wrongLine();
    std::optional<qv::snap::SnapSettings> given;
    if (settingsJson) {
        const auto value = parseJson(*settingsJson);
        auto decoded = qv::snap::SnapSettings::fromJson(value.value_or(QJsonValue()));
        if (!value || !decoded) {
            err(QStringLiteral("qvctl snap run: --settings takes a snap settings record"));
            return 2;
        }
        given = decoded->validated();
    }
    std::optional<std::chrono::milliseconds> moveDeadline;
    if (deadlineText)
        moveDeadline = std::chrono::milliseconds(integerArgument(*deadlineText, 1, 600'000, "--move-deadline"));

    // The agent's own window layer and production services, so the module runs as it does there.
    const auto production = qv::agent::AppDelegate::Services::production({}, {});
    const std::unique_ptr<qvctl::ModuleHost> host = qvctl::ModuleHost::create(production.settings());
    if (!host) {
        err(QStringLiteral("qvctl snap run: no display"));
        return 1;
    }
    qv::SettingsStore& settings = host->settings();
    if (given) {
        if (const auto saved = settings.save(*given, qv::snap::SnapSettings::key()); !saved) {
            err(QStringLiteral("qvctl snap run: the record was not stored: %1").arg(saved.error()));
            return 1;
        }
    }
    const qv::agent::ModuleServices& services = host->services();
    if (moveDeadline) {
        if (auto* x11 = dynamic_cast<qv::windowkit::X11WindowService*>(&services.windows))
            x11->setMoveDeadline(*moveDeadline);
    }

    const std::unique_ptr<qv::HotkeyServicing> hotkeys = production.hotkeys();
    qv::ModuleRegistry modules(settings);
    qv::ModuleCoordinator coordinator(modules, *hotkeys);
    QObject::connect(&coordinator, &qv::ModuleCoordinator::hotkeyErrorOccurred, &coordinator,
                     [](const QString& moduleID, const qv::HotkeyError& error) {
                         out(QStringLiteral("hotkey error %1 %2").arg(moduleID, hotkeyErrorText(error)));
                     });
    const std::shared_ptr<qv::snap::SnapModule> module = qv::snap::makeSnapModule(services);
    QObject::connect(module.get(), &qv::Module::hotkeysChanged, &coordinator,
                     [&coordinator, id = module->id()] { coordinator.refreshHotkeys(id); });
    QObject::connect(module.get(), &qv::snap::SnapModule::groupsChanged, module.get(),
                     [raw = module.get()] { printGroups(raw->groupManager()); });
    g_previousHandler = qInstallMessageHandler(printSnapLines);
    qv::platform::GlobalInputListener& listener = qv::platform::GlobalInputListener::shared();
    QObject::connect(&listener, &qv::platform::GlobalInputListener::rawKeySelectionChanged, &listener,
                     [](bool on) { err(on ? QStringLiteral("keys on") : QStringLiteral("keys off")); });
    modules.registerModule(module);

    host->start();
    coordinator.setEnabled(true, module->id());
    if (!module->isRunning()) {
        out(QStringLiteral("not running"));
        return 1;
    }
    out(QStringLiteral("running"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
        }
    });
    const int status = QCoreApplication::exec();
    coordinator.stopAll();
    qInstallMessageHandler(g_previousHandler);
    return status;
}

int snapAssistCandidates(const QStringList& args)
{
    QSet<qv::windowkit::WindowHandle> excluded;
    QSet<qint64> excludedIDs;
    qsizetype limit = qv::snap::SnapAssist::maxCandidates;
    bool ok = args.size() % 2 == 0;
    for (qsizetype i = 0; ok && i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--exclude")) {
            for (const QString& id : args[i + 1].split(u',', Qt::SkipEmptyParts)) {
                const qint64 value = id.toLongLong(&ok, 0);
                ok = ok && value >= 0 && value <= 0xffffffffLL;
                if (ok)
                    excludedIDs.insert(value);
            }
        } else if (args[i] == QLatin1String("--limit")) {
            limit = args[i + 1].toLongLong(&ok);
            ok = ok && limit >= 0 && limit <= qv::snap::SnapAssist::maxCandidates;
        } else {
            ok = false;
        }
    }
    if (!ok)
        return wrongLine();
    const auto service = qv::windowkit::X11WindowService::create();
    if (!service) {
        err(QStringLiteral("qvctl snap assist-candidates: no display"));
        return 1;
    }
    qv::windowkit::WindowRegistry registry;
    registry.seed(service->windows(), std::nullopt, std::nullopt);
    QList<qv::windowkit::WindowInfo> all;
    for (const qv::windowkit::RegisteredWindow& window : registry.windowsOnCurrentSpaceByRecentUse()) {
        if (window.isHiddenApp)
            continue;
        all.append(window.info());
        if (window.handle.id && excludedIDs.contains(qint64(*window.handle.id)))
            excluded.insert(window.handle);
    }
    const auto offered = qv::snap::SnapAssist::candidates(
        all, excluded, limit, [&service](const qv::windowkit::WindowHandle& h) { return service->isFullScreen(h); });
    QJsonArray list;
    for (const qv::windowkit::WindowInfo& info : offered)
        list.append(json::orderedObject({{QStringLiteral("id"), info.handle.id ? qint64(*info.handle.id) : -1},
                                         {QStringLiteral("pid"), info.handle.ownerPID},
                                         {QStringLiteral("title"), info.title}}));
    printJson(json::orderedObject({{QStringLiteral("candidates"), list}}));
    return 0;
}

namespace {

const Verb kSnapRunVerbs[] = {
    {"run", "[--settings JSON] [--move-deadline MS]   the snap module as the agent runs it, until standard input ends",
     snapRun},
    {"assist-candidates", "[--exclude ID,...] [--limit N]   the windows snap assist would offer now",
     snapAssistCandidates},
};

}  // namespace

VerbTable snapRunVerbs()
{
    return kSnapRunVerbs;
}

}  // namespace qvctl
