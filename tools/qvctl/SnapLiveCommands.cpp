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
//       "frame" the frame the window took.

#include <memory>

#include <QCoreApplication>
#include <QJsonObject>

#include "Commands.h"
#include "Platform/Input/GlobalInputListener.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "Snap/EdgeTarget.h"
#include "Snap/MissionControlDetector.h"
#include "Snap/PointerMonitor.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/SnapEngine.h"
#include "Snap/SnapSettings.h"
#include "Snap/TitleBarProbe.h"
#include "Snap/X11PointerSources.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

using namespace qv::snap;
namespace json = qv::json;
using qv::platform::GlobalInputListener;
using qv::windowkit::WindowHandle;
using qv::windowkit::X11WindowService;

QJsonValue rectJson(const QRectF& r)
{
    return json::orderedObject({{QStringLiteral("x"), r.x()},
                                {QStringLiteral("y"), r.y()},
                                {QStringLiteral("width"), r.width()},
                                {QStringLiteral("height"), r.height()}});
}

QJsonValue pointJson(const QPointF& p)
{
    return json::orderedObject({{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
}

QString targetName(EdgeTarget t)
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
                members.append({QStringLiteral("point"), pointJson(e.point)});
            if constexpr (std::is_same_v<E, pointerevent::Drag>)
                members.append({QStringLiteral("suppressed"), e.suppressed});
        },
        event);
    members.append({QStringLiteral("screen"), rectJson(screen)});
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

}  // namespace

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
    } else if (!args.isEmpty()) {
        err(QStringLiteral("usage: qvctl snap monitor [--poll-after-release N]"));
        return 2;
    }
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
    } else if (!args.isEmpty()) {
        err(QStringLiteral("usage: qvctl snap live [--settings JSON]"));
        return 2;
    }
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
        return f ? rectJson(*f) : QJsonValue(QJsonValue::Null);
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
            printJson(QJsonObject{
                {QStringLiteral("edgeSnapped"), json::orderedObject({{QStringLiteral("window"), windowJson(w)},
                                                                     {QStringLiteral("pid"), w.ownerPID},
                                                                     {QStringLiteral("target"), targetName(target)},
                                                                     {QStringLiteral("screen"), rectJson(screen)},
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
                                                                 {QStringLiteral("screen"), rectJson(screen)},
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

}  // namespace qvctl
