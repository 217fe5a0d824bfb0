// qvctl snap monitor and snap live: the pointer monitor and the snap engine on the display, until killed. Both
// print "watching" on stderr once the global input listener listens, and "keys on" / "keys off" on stderr each time
// the server starts or stops sending the listener raw keys (Escape is watched from a press's first drag to its
// release). Without XInput 2.2 they print "unavailable" and exit 1.
//
//   qvctl snap monitor [--poll-after-release N]
//       one JSON line per pointer event: {"event": "down"|"drag"|"up"|"tick"|"hover"|"cancel", "point"?: POINT,
//       "suppressed"?: B (drags), "screen": RECT}; after each release the polling question answers true until N
//       ticks have passed (0 by default).
//   qvctl snap live [--settings JSON]
//       the engine over the X11 window service, with the title-bar probe and a strip that shows nothing (no
//       preview); one JSON line per report: {"dragStarted": true}, {"edgeSnapped": {"window", "pid", "target",
//       "screen", "holds", "frame"}}, {"snapped": {"window", "pid", "layout", "zone", "screen", "frame"}}, with
//       "frame" the frame the window took. A snap's report comes from the event loop once the window manager has
//       confirmed its move (or the move's deadline passed); the release never waits for it.
//   qvctl snap panel strip --layouts ID,ID... --size small|medium|large --position top|bottom --screen RECT
//                          [--interactive]
//       shows the layout strip for the screen (top-left RECT), prints {"window", "geometry"} once shown, then
//       "zoneClick L Z" per zone click and "dismiss" per dismissal by the user.
//   qvctl snap panel preview RECT [--after RECT]...
//       shows the preview, then moves it to each --after RECT in turn; prints {"window", "geometry"} after each.
//   qvctl snap panel assist --zones [RECT,...] [--candidates N]
//       shows snap assist over the zones (top-left) with the N most recent windows of the registry (12 at most,
//       6 by default), prints {"window", "geometry"} once shown, then "pick Z WINDOW" per pick and
//       "dismiss escape|clickOutside" per dismissal by the user. No application icons.

#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include "Commands.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "Snap/EdgeTarget.h"
#include "Snap/LayoutPanel.h"
#include "Snap/MissionControlDetector.h"
#include "Snap/PointerMonitor.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/SnapAssistGrid.h"
#include "Snap/SnapAssistPanel.h"
#include "Snap/SnapEngine.h"
#include "Snap/SnapPreviewPanel.h"
#include "Snap/SnapSettings.h"
#include "Snap/TitleBarProbe.h"
#include "Snap/X11PointerSources.h"
#include "Verbs.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitX11/ApplicationIcons.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

using namespace qv::snap;
namespace json = qv::json;
using qv::platform::GlobalInputListener;
using qv::windowkit::WindowHandle;
using qv::windowkit::X11WindowService;

QJsonValue snapLiveRectJson(const QRectF& r)
{
    return json::orderedObject({{QStringLiteral("x"), r.x()},
                                {QStringLiteral("y"), r.y()},
                                {QStringLiteral("width"), r.width()},
                                {QStringLiteral("height"), r.height()}});
}

QJsonValue snapLivePointJson(const QPointF& p)
{
    return json::orderedObject({{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
}

QString snapLiveTargetName(EdgeTarget t)
{
    static const char* const names[] = {"left",    "right",    "top",        "bottom",
                                        "topLeft", "topRight", "bottomLeft", "bottomRight"};
    return QString::fromLatin1(names[int(t)]);
}

QJsonValue eventJson(const PointerEvent& event, const QRectF& screen)
{
    QList<std::pair<QString, QJsonValue>> members;
    std::visit(
        [&members](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            const char* name = std::is_same_v<E, pointerevent::MouseDown> ? "down"
                               : std::is_same_v<E, pointerevent::Drag>    ? "drag"
                               : std::is_same_v<E, pointerevent::MouseUp> ? "up"
                               : std::is_same_v<E, pointerevent::Tick>    ? "tick"
                               : std::is_same_v<E, pointerevent::Hover>   ? "hover"
                                                                          : "cancel";
            members.append({QStringLiteral("event"), QString::fromLatin1(name)});
            if constexpr (!std::is_same_v<E, pointerevent::Tick> && !std::is_same_v<E, pointerevent::Cancel>)
                members.append({QStringLiteral("point"), snapLivePointJson(e.point)});
            if constexpr (std::is_same_v<E, pointerevent::Drag>)
                members.append({QStringLiteral("suppressed"), e.suppressed});
        },
        event);
    members.append({QStringLiteral("screen"), snapLiveRectJson(screen)});
    return json::orderedObject(members);
}

/// The listener, announced on stderr as it starts and as its key selection changes.
GlobalInputListener* startListener()
{
    GlobalInputListener& listener = GlobalInputListener::shared();
    if (!listener.isAvailable()) {
        out(QStringLiteral("unavailable"));
        return nullptr;
    }
    QObject::connect(&listener, &GlobalInputListener::rawKeySelectionChanged, &listener,
                     [](bool on) { err(on ? QStringLiteral("keys on") : QStringLiteral("keys off")); });
    return &listener;
}

std::optional<QRectF> snapLiveRectValue(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    double m[4];
    const char* const keys[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue value = v.toObject().value(QLatin1String(keys[i]));
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::abs(value.toDouble()) > 1e6)
            return std::nullopt;
        m[i] = value.toDouble();
    }
    return QRectF(m[0], m[1], m[2], m[3]);
}

std::optional<QRectF> rectArgument(const QString& text)
{
    const auto v = parseJson(text);
    return v ? snapLiveRectValue(*v) : std::nullopt;
}

void printWindow(const QWidget& panel)
{
    const QRect g = panel.geometry();
    printJson(json::orderedObject({{QStringLiteral("window"), qint64(panel.winId())},
                                   {QStringLiteral("geometry"), snapLiveRectJson(QRectF(g))}}));
}

int panelStrip(const QStringList& args)
{
    QList<Layout> layouts;
    std::optional<PanelSize> size;
    std::optional<PanelPosition> position;
    std::optional<QRectF> screen;
    bool interactive = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString value = args.value(i + 1);
        if (a == QLatin1String("--interactive")) {
            interactive = true;
            continue;
        }
        ++i;
        if (a == QLatin1String("--layouts")) {
            for (const QString& id : value.split(u',', Qt::SkipEmptyParts)) {
                const auto& catalogue = Layout::factoryCatalog();
                const auto it =
                    std::find_if(catalogue.begin(), catalogue.end(), [&id](const Layout& l) { return l.id == id; });
                if (it == catalogue.end()) {
                    err(QStringLiteral("qvctl snap panel: no built-in layout \"%1\"").arg(id));
                    return 2;
                }
                layouts.append(*it);
            }
        } else if (a == QLatin1String("--size")) {
            size = qv::enumFromString<PanelSize>(value);
        } else if (a == QLatin1String("--position")) {
            position = qv::enumFromString<PanelPosition>(value);
        } else if (a == QLatin1String("--screen")) {
            screen = rectArgument(value);
        } else {
            size.reset();
            break;
        }
    }
    if (!size || !position || !screen)
        return wrongLine();
    GlobalInputListener* listener = interactive ? startListener() : nullptr;
    if (interactive && !listener)
        return 1;
    auto* panel = new LayoutPanel(listener);
    panel->setZoneClickHandler([](qsizetype l, qsizetype z) { out(QStringLiteral("zoneClick %1 %2").arg(l).arg(z)); });
    panel->setDismissHandler([] { out(QStringLiteral("dismiss")); });
    panel->setPanelAppearance({*size, *position});
    if (interactive)
        panel->showInteractivePanel(layouts, *screen);
    else
        panel->showPanel(layouts, *screen);
    QTimer::singleShot(0, panel, [panel] { printWindow(*panel); });
    return QCoreApplication::exec();
}

int panelPreview(const QStringList& args)
{
    const auto first = rectArgument(args.value(0));
    QList<QRectF> after;
    for (qsizetype i = 1; first && i + 1 < args.size() + 1; i += 2) {
        const auto r = args.value(i) == QLatin1String("--after") ? rectArgument(args.value(i + 1)) : std::nullopt;
        if (!r) {
            after.clear();
            break;
        }
        after.append(*r);
    }
    if (!first || (args.size() - 1) != after.size() * 2)
        return wrongLine();
    auto* preview = new SnapPreviewPanel;
    preview->showPreview(*first);
    QTimer::singleShot(0, preview, [preview, after] {
        printWindow(*preview);
        for (const QRectF& r : after) {
            preview->showPreview(r);
            printWindow(*preview);
        }
    });
    return QCoreApplication::exec();
}

int panelAssist(const QStringList& args)
{
    QList<QRectF> zones;
    qsizetype count = 6;
    bool ok = args.size() == 2 || args.size() == 4;
    for (qsizetype i = 0; ok && i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--zones")) {
            const auto value = parseJson(args[i + 1]);
            ok = value && value->isArray() && value->toArray().size() <= 64;
            for (const QJsonValue& zone : ok ? value->toArray() : QJsonArray()) {
                const auto rect = snapLiveRectValue(zone);
                ok = ok && rect;
                if (rect)
                    zones.append(*rect);
            }
        } else if (args[i] == QLatin1String("--candidates")) {
            count = args[i + 1].toLongLong(&ok);
            ok = ok && count >= 0 && count <= SnapAssist::maxCandidates;
        } else {
            ok = false;
        }
    }
    if (!ok || zones.isEmpty())
        return wrongLine();
    const auto service = X11WindowService::create();
    if (!service) {
        err(QStringLiteral("qvctl snap panel assist: no display"));
        return 1;
    }
    GlobalInputListener* listener = startListener();
    if (!listener)
        return 1;
    qv::windowkit::WindowRegistry registry;
    registry.seed(service->windows(), std::nullopt, std::nullopt);
    QList<qv::windowkit::WindowInfo> candidates;
    for (const auto& window : registry.windowsByRecentUse()) {
        if (candidates.size() >= count)
            break;
        qv::windowkit::WindowInfo info;
        info.handle = window.handle;
        info.title = window.title;
        info.appName = window.appName;
        if (!window.appBundleID.isEmpty())
            info.bundleID = window.appBundleID;
        info.frame = window.frame;
        info.isMinimized = window.isMinimized;
        info.isOnCurrentSpace = window.isOnCurrentSpace;
        candidates.append(info);
    }
    auto* thumbnails = new qv::windowkit::ScreenCaptureThumbnails(*service);
    (void)thumbnails->refreshShareableWindows();
    auto* cache = new qv::windowkit::ThumbnailCache(2, 30, 64, qv::windowkit::ThumbnailCache::defaultMaxBytes);
    // By the desktop entry the window names, else by its process's own window icons.
    auto icons = std::make_shared<qv::windowkit::ApplicationIcons>(service.get());
    SnapAssistPanel::IconLookup iconLookup = [icons, windows = service->windows()](qint32 pid, const QString& id) {
        if (const auto image = icons->forDesktopId(id))
            return *image;
        return icons->forProcess(pid, windows).value_or(QImage());
    };
    auto* panel = new SnapAssistPanel(*thumbnails, *cache, listener, std::move(iconLookup));
    panel->setPickHandler([](qsizetype zone, const WindowHandle& window) {
        out(QStringLiteral("pick %1 %2").arg(zone).arg(window.id ? qint64(*window.id) : -1));
    });
    panel->setDismissHandler([](const AssistInput& input) {
        out(input.kind == AssistInput::Kind::escape ? QStringLiteral("dismiss escape")
                                                    : QStringLiteral("dismiss clickOutside"));
    });
    panel->showAssist(zones, candidates);
    QTimer::singleShot(0, panel, [panel] { printWindow(*panel); });
    const int result = QCoreApplication::exec();
    delete panel;
    delete cache;
    delete thumbnails;
    return result;
}

}  // namespace

int snapPanel(const QStringList& args)
{
    if (args.value(0) == QLatin1String("strip"))
        return panelStrip(args.mid(1));
    if (args.value(0) == QLatin1String("preview"))
        return panelPreview(args.mid(1));
    if (args.value(0) == QLatin1String("assist"))
        return panelAssist(args.mid(1));
    return wrongLine();
}

int snapMonitor(const QStringList& args)
{
    qint64 pollTicks = 0;
    if (args.size() == 2 && args[0] == QLatin1String("--poll-after-release")) {
        bool ok = false;
        pollTicks = args[1].toLongLong(&ok);
        if (!ok || pollTicks < 0 || pollTicks > 1'000'000) {
            err(QStringLiteral("qvctl snap monitor: N is a count of ticks, 0 ... 1000000"));
            return 2;
        }
    } else if (!args.isEmpty())
        return wrongLine();
    const auto service = X11WindowService::create();
    if (!service) {
        err(QStringLiteral("qvctl snap monitor: no display"));
        return 1;
    }
    GlobalInputListener* listener = startListener();
    if (!listener)
        return 1;
    qint64 remaining = 0;
    PointerMonitor monitor(X11PointerSources::make(*service, *listener), [&remaining] { return remaining > 0; });
    QObject::connect(&monitor, &PointerMonitor::input, &monitor, [&](const PointerEvent& event, const QRectF& screen) {
        printJson(eventJson(event, screen));
        if (std::holds_alternative<pointerevent::MouseUp>(event))
            remaining = pollTicks;
        else if (std::holds_alternative<pointerevent::Tick>(event) && !monitor.isButtonDown() && remaining > 0)
            --remaining;
    });
    monitor.start();
    if (!monitor.isStarted()) {
        out(QStringLiteral("unavailable"));
        return 1;
    }
    err(QStringLiteral("watching"));
    return QCoreApplication::exec();
}

int snapLive(const QStringList& args)
{
    SnapSettings settings;
    if (args.size() == 2 && args[0] == QLatin1String("--settings")) {
        const auto value = parseJson(args[1]);
        auto decoded = SnapSettings::fromJson(value.value_or(QJsonValue()));
        if (!value || !decoded) {
            err(QStringLiteral("qvctl snap live: --settings takes a snap settings record"));
            return 2;
        }
        settings = decoded->validated();
    } else if (!args.isEmpty())
        return wrongLine();
    const auto service = X11WindowService::create();
    if (!service) {
        err(QStringLiteral("qvctl snap live: no display"));
        return 1;
    }
    GlobalInputListener* listener = startListener();
    if (!listener)
        return 1;
    QStringList panelCalls;  // nothing is shown, so nothing of it is printed
    RecordingPanel panel(panelCalls);
    MissionControlDetector missionControl;
    TitleBarProbe titleBar(*service);
    SnapEngine engine(*service, settings, panel, nullptr, missionControl, titleBar);
    PointerMonitor monitor(X11PointerSources::make(*service, *listener),
                           [&engine] { return engine.wantsPointerPolling(); });
    QObject::connect(&monitor, &PointerMonitor::input, &engine,
                     [&engine, &panelCalls](const PointerEvent& event, const QRectF& screen) {
                         engine.handle(event, screen);
                         panelCalls.clear();
                     });
    const auto frame = [&engine] {
        const auto f = engine.lastSnappedFrame();
        return f ? snapLiveRectJson(*f) : QJsonValue(QJsonValue::Null);
    };
    const auto windowJson = [](const WindowHandle& w) {
        return w.id ? QJsonValue(qint64(*w.id)) : QJsonValue(QJsonValue::Null);
    };
    QObject::connect(
        &engine, &SnapEngine::dragStarted, &engine,
        [] {
            printJson(QJsonObject{{QStringLiteral("dragStarted"), true}});
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &SnapEngine::edgeSnapped, &engine,
        [&](const WindowHandle& w, EdgeTarget target, const QRectF& screen, bool holds) {
            printJson(QJsonObject{{QStringLiteral("edgeSnapped"),
                                   json::orderedObject({{QStringLiteral("window"), windowJson(w)},
                                                        {QStringLiteral("pid"), w.ownerPID},
                                                        {QStringLiteral("target"), snapLiveTargetName(target)},
                                                        {QStringLiteral("screen"), snapLiveRectJson(screen)},
                                                        {QStringLiteral("holds"), holds},
                                                        {QStringLiteral("frame"), frame()}})}});
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &SnapEngine::snapped, &engine,
        [&](const WindowHandle& w, const Zone& zone, const Layout& layout, const QRectF& screen) {
            printJson(QJsonObject{
                {QStringLiteral("snapped"), json::orderedObject({{QStringLiteral("window"), windowJson(w)},
                                                                 {QStringLiteral("pid"), w.ownerPID},
                                                                 {QStringLiteral("layout"), layout.id},
                                                                 {QStringLiteral("zone"), zone.toJson()},
                                                                 {QStringLiteral("screen"), snapLiveRectJson(screen)},
                                                                 {QStringLiteral("frame"), frame()}})}});
        },
        Qt::DirectConnection);
    monitor.start();
    if (!monitor.isStarted()) {
        out(QStringLiteral("unavailable"));
        return 1;
    }
    err(QStringLiteral("watching"));
    return QCoreApplication::exec();
}

namespace {

const Verb kSnapLiveVerbs[] = {
    {"monitor", "[--poll-after-release N]   one JSON line per pointer event, on the display, until killed",
     snapMonitor},
    {"live", "[--settings JSON]   the engine over the X11 window service, one JSON line per report, until killed",
     snapLive},
    {"panel",
     "strip --layouts ID,ID... --size small|medium|large --position top|bottom --screen RECT [--interactive]\n"
     "preview RECT [--after RECT]...\nassist --zones [RECT,...] [--candidates N]",
     snapPanel},
};

}  // namespace

VerbTable snapLiveVerbs()
{
    return kSnapLiveVerbs;
}

}  // namespace qvctl
