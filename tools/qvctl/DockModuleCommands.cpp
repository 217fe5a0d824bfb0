// qvctl dock attempt-open|live: the Dock previews module.
//
//   qvctl dock attempt-open --usable-at K|never
//       the module's opening of the editor's icon of the in-memory standard desktop against a Dock reader that
//       becomes usable at its K-th reading (1 ... 100), driven by a scheduler that runs each armed timer in turn.
//       One line per reading, {"reading": N, "usable": B, "waited": S} (S: the reveal waits so far, in seconds), then
//       {"opened": FRAME} or "gaveUp".
//   qvctl dock live [--settings JSON] [--idle-thread-expiry MS]
//       the module with the taskbar stand-in for the Dock reader, the listen-only tap, the production callbacks
//       and the preview panel on the display, over the suite domain's settings (or JSON, a "dock.settings" record
//       used in memory; MS: how long an idle thread of Qt's shared pool lives, 1 ... 60000, Qt's 30 s when absent),
//       until killed. One line per event: {"output": "open"|"switchTo"|"none"|"close", "icon":
//       ICON?} (none is left out), {"presented": {"icon": ICON, "frame": RECT, "rootFrame": [x, y, width,
//       height], "titles": [T...]}}, {"refused": ICON}, "gaveUp", {"redrawn": {"titles": [T...], "moved": B}},
//       "closed", {"action": {"action": NAME, "window": N}}, {"clicked": N} and {"minimizedAll": {"bundleID": ID,
//       "windows": [N...]}}. "running" goes to stderr once the module runs, and "keys on" and "keys off" as the
//       global listener's selection of raw key presses changes (Escape closes the panel only while it is on); a
//       module that cannot start prints {"startFailed": MESSAGE} (exit 1).
//
// RECT is {"x", "y", "width", "height"} in the bottom-up space; root frames are in root pixels.

#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>

#include "Commands.h"
#include "DockPreview/DockPreviewModule.h"
#include "DockPreview/DockPreviewModuleFactory.h"
#include "DockPreview/FakeDockPreviewPanel.h"
#include "ModuleHost.h"
#include "PlatformGSettings/GSettingsDomainDefaults.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"
#include "QuorvelleUI/ModuleServices.h"
#include "QuorvelleUI/ThumbnailAction.h"
#include "Verbs.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowRegistryFeeder.h"
#include "WindowKitThumbnails/FakeThumbnails.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitX11/ApplicationIcons.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11ActivationSource.h"
#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

using namespace qv::dockpreview;
using qv::windowkit::DockIcon;
using qv::windowkit::DockSnapshot;
namespace json = qv::json;

QJsonObject dockModuleRectJson(const QRectF& r)
{
    return QJsonObject{{QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},
                       {QStringLiteral("width"), r.width()},
                       {QStringLiteral("height"), r.height()}};
}

QJsonArray titles(const QList<qv::ui::ThumbnailCell>& cells)
{
    QJsonArray list;
    for (const auto& cell : cells)
        list.append(cell.title);
    return list;
}

QJsonValue windowNumber(const qv::windowkit::WindowHandle& handle)
{
    return handle.id ? QJsonValue(qint64(*handle.id)) : QJsonValue(QJsonValue::Null);
}

// ---- attempt-open

/// A Dock that has slid away until its K-th reading.
class RevealingReader final : public qv::windowkit::DockReading {
public:
    RevealingReader(std::optional<int> usableAt, DockSnapshot usable)
        : m_usableAt(usableAt), m_usable(std::move(usable))
    {
    }
    std::optional<DockSnapshot> snapshot() override
    {
        ++readings;
        const bool isUsable = m_usableAt && readings >= *m_usableAt;
        printJson(json::orderedObject({{QStringLiteral("reading"), readings},
                                       {QStringLiteral("usable"), isUsable},
                                       {QStringLiteral("waited"), waited}}));
        if (isUsable)
            return m_usable;
        return DockSnapshot(m_usable.edge(), m_usable.frame().translated(0, -200), m_usable.icons(), m_usable.screen(),
                            m_usable.usableTop());
    }
    int readings = 0;
    double waited = 0;

private:
    std::optional<int> m_usableAt;
    DockSnapshot m_usable;
};

int attemptOpen(const QStringList& args)
{
    std::optional<int> usableAt;
    if (args.size() != 2 || args[0] != QLatin1String("--usable-at"))
        return wrongLine();
    if (args[1] != QLatin1String("never"))
        usableAt = int(integerArgument(args[1], 1, 100, "--usable-at"));
    qv::windowkit::FakeWindowEnvironment env;
    env.addStandardDesktop();
    env.start();
    QList<qv::windowkit::WindowInfo> listing = env.service().windows();
    for (auto& info : listing)
        info.subrole = QString(qv::windowkit::RegisteredWindow::standardWindowSubrole);
    env.registry().seed(listing, QSet<qint32>(), QSet<qint32>());

    DockIcon editor;
    editor.frame = QRectF(600, 7, 56, 56);
    editor.appName = QStringLiteral("editor");
    editor.bundleID = QString(qv::windowkit::FakeWindowEnvironment::StandardDesktop::editorBundleID);
    editor.isRunning = true;
    editor.kind = qv::windowkit::DockIconKind::application;
    const QRectF screen(0, 0, 1440, 900);
    RevealingReader reader(
        usableAt, DockSnapshot(qv::windowkit::DockEdge::bottom, QRectF(300, 0, 840, 70), {editor}, screen, 875));
    qv::SettingsStore settings(std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
                               qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>()));
    qv::windowkit::FakeThumbnails thumbnails;
    qv::windowkit::ThumbnailCache cache(30, 1e9, 64, qv::windowkit::ThumbnailCache::defaultMaxBytes);

    // Each armed timer is run in turn; its delay is counted as waited.
    QList<std::pair<double, std::function<void()>>> armed;
    DockPreviewModule::Callbacks c;
    c.scheduler = [&armed](double delay, std::function<void()> action) {
        armed.append({delay, std::move(action)});
        const qsizetype index = armed.size() - 1;
        return Canceller([&armed, index] { armed[index].second = nullptr; });
    };
    c.clock = [] { return 0.0; };
    c.pointerLocation = [&] { return editor.frame.center(); };
    c.screens = [&] { return QList<QRectF>{screen}; };
    FakeDockPreviewPanel* panel = nullptr;
    c.panelFactory = [&panel] {
        auto made = std::make_unique<FakeDockPreviewPanel>();
        panel = made.get();
        return made;
    };
    c.isAppRunning = [](const QString&) { return true; };
    DockPreviewModule module(DockPreviewModule::Services{settings, env.service(), env.hub(), env.registry(), thumbnails,
                                                         cache, reader, env.scheduler()},
                             std::move(c));
    bool gaveUp = false;
    QObject::connect(&module, &DockPreviewModule::gaveUp, [&gaveUp] { gaveUp = true; });
    module.requestOpen(editor);
    for (qsizetype next = 0; next < armed.size() && armed.size() <= 1000; ++next) {
        if (!armed[next].second)
            continue;
        reader.waited += armed[next].first;
        const auto action = std::exchange(armed[next].second, nullptr);
        action();
    }
    if (panel && panel->isPanelVisible()) {
        printJson(QJsonObject{{QStringLiteral("opened"), dockModuleRectJson(panel->frameOnScreen())}});
        return 0;
    }
    out(gaveUp ? QStringLiteral("\"gaveUp\"") : QStringLiteral("\"none\""));
    return 0;
}

// ---- live

int live(const QStringList& args)
{
    QStringList rest = args;
    const std::optional<QString> expiry = takeOption(rest, "--idle-thread-expiry");
    const std::optional<QString> settingsJson = takeOption(rest, "--settings");
    if (!rest.isEmpty())
        return wrongLine();
    // Qt paints large areas on its shared pool, whose idle threads otherwise live 30 s: a caller that counts the
    // process's threads once painting is over can have them end sooner.
    if (expiry)
        QThreadPool::globalInstance()->setExpiryTimeout(
            int(integerArgument(*expiry, 1, 60'000, "--idle-thread-expiry")));
    std::optional<DockPreviewSettings> given;
    if (settingsJson) {
        const auto decoded = json::decodeBytes<DockPreviewSettings>(settingsJson->toUtf8());
        if (!decoded) {
            err(QStringLiteral("qvctl dock: --settings: ") + decoded.error().description);
            return 2;
        }
        given = *decoded;
    }

    std::unique_ptr<qv::SettingsStore> settings =
        given ? std::make_unique<qv::SettingsStore>(
            std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
            qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>()))
              : qv::RerurSettings::settingsStore();
    if (given && !settings->save(*given, DockPreviewSettings::key())) {
        err(QStringLiteral("qvctl dock: the settings could not be kept"));
        return 1;
    }
    const std::unique_ptr<qvctl::ModuleHost> host = qvctl::ModuleHost::create(std::move(settings));
    if (!host) {
        err(QStringLiteral("qvctl dock: no display"));
        return 1;
    }
    const qv::agent::ModuleServices& services = host->services();
    host->start();

    std::shared_ptr<DockPreviewModule> module = makeDockPreviewModule(services);
    if (!module) {
        err(QStringLiteral("qvctl dock: no X11 window service"));
        return 1;
    }
    const qreal primaryHeight = qv::windowkit::ScreenFrames::primaryHeight();
    QObject::connect(module.get(), &DockPreviewModule::machineOutput, [](const HoverOutput& output) {
        std::visit(qv::overloaded{
                       [](const hoveroutput::Open& o) {
                           printJson(json::orderedObject({{QStringLiteral("output"), QStringLiteral("open")},
                                                          {QStringLiteral("icon"), o.icon.toJson()}}));
                       },
                       [](const hoveroutput::SwitchTo& o) {
                           printJson(json::orderedObject({{QStringLiteral("output"), QStringLiteral("switchTo")},
                                                          {QStringLiteral("icon"), o.icon.toJson()}}));
                       },
                       [](const hoveroutput::Close&) {
                           printJson(QJsonObject{{QStringLiteral("output"), QStringLiteral("close")}});
                       },
                       [](const hoveroutput::None&) {},
                   },
                   output);
    });
    QObject::connect(
        module.get(), &DockPreviewModule::presented,
        [primaryHeight](const DockIcon& icon, const QRectF& frame, const QList<qv::ui::ThumbnailCell>& cells) {
            const QRectF root = qv::windowkit::CoordinateSpace::toAccessibility(frame, primaryHeight);
            printJson(QJsonObject{{QStringLiteral("presented"),
                                   json::orderedObject({{QStringLiteral("icon"), icon.toJson()},
                                                        {QStringLiteral("frame"), dockModuleRectJson(frame)},
                                                        {QStringLiteral("rootFrame"),
                                                         QJsonArray{root.x(), root.y(), root.width(), root.height()}},
                                                        {QStringLiteral("titles"), titles(cells)}})}});
        });
    QObject::connect(module.get(), &DockPreviewModule::refused, [](const DockIcon& icon) {
        printJson(QJsonObject{{QStringLiteral("refused"), icon.toJson()}});
    });
    QObject::connect(module.get(), &DockPreviewModule::gaveUp, [] { out(QStringLiteral("\"gaveUp\"")); });
    QObject::connect(
        module.get(), &DockPreviewModule::redrawn, [](const QList<qv::ui::ThumbnailCell>& cells, bool moved) {
            printJson(QJsonObject{
                {QStringLiteral("redrawn"),
                 json::orderedObject({{QStringLiteral("titles"), titles(cells)}, {QStringLiteral("moved"), moved}})}});
        });
    QObject::connect(module.get(), &DockPreviewModule::panelClosed, [] { out(QStringLiteral("\"closed\"")); });
    QObject::connect(
        module.get(), &DockPreviewModule::actionPerformed,
        [](qv::ui::ThumbnailAction action, const qv::windowkit::WindowHandle& window) {
            printJson(QJsonObject{
                {QStringLiteral("action"), json::orderedObject({{QStringLiteral("action"), qv::rawString(action)},
                                                                {QStringLiteral("window"), windowNumber(window)}})}});
        });
    QObject::connect(module.get(), &DockPreviewModule::windowClicked, [](const qv::windowkit::WindowHandle& window) {
        printJson(QJsonObject{{QStringLiteral("clicked"), windowNumber(window)}});
    });
    QObject::connect(module.get(), &DockPreviewModule::minimizedAll,
                     [](const QString& bundleID, const QList<qv::windowkit::WindowHandle>& windows) {
                         QJsonArray numbers;
                         for (const auto& w : windows)
                             numbers.append(windowNumber(w));
                         printJson(QJsonObject{{QStringLiteral("minimizedAll"),
                                                json::orderedObject({{QStringLiteral("bundleID"), bundleID},
                                                                     {QStringLiteral("windows"), numbers}})}});
                     });
    if (const auto started = module->start(); !started) {
        printJson(QJsonObject{{QStringLiteral("startFailed"), started.error().message}});
        return 1;
    }
    // The panel's Escape watch selects the keys on the listener's thread, a moment after the panel shows: a caller
    // that presses Escape waits for this.
    if (qv::platform::GlobalInputListener& listener = qv::platform::GlobalInputListener::shared();
        listener.isAvailable())
        QObject::connect(&listener, &qv::platform::GlobalInputListener::rawKeySelectionChanged, &listener,
                         [](bool on) { err(on ? QStringLiteral("keys on") : QStringLiteral("keys off")); });
    err(QStringLiteral("running"));
    const int status = QCoreApplication::exec();
    module->stop();
    return status;
}

const Verb kDockModuleVerbs[] = {
    {"attempt-open",
     "--usable-at K|never   one line per reading of a Dock usable at its K-th reading (1 ... 100), then "
     "{\"opened\": FRAME} or \"gaveUp\"",
     attemptOpen},
    {"live", "[--settings JSON] [--idle-thread-expiry MS]   the module on the display, one line per event until killed",
     live},
};

}  // namespace

VerbTable dockModuleVerbs()
{
    return kDockModuleVerbs;
}

}  // namespace qvctl
