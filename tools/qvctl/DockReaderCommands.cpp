// qvctl dock snapshot | listen: the Dock previews against the X server.
//
//   qvctl dock snapshot
//       The taskbar read as a Dock, in the JSON form `dock icon-at` reads (bottom-up space), with "usable" and
//       "root": {"frame", "icons", "screen"} in root pixels; or "none".
//   qvctl dock listen
//       One line per event of the listen-only tap until killed: {"kind": "leftMouseDown"|"mouseMoved", "position":
//       [x, y] (logical pixels, top-down), "clickCount": N, "time": seconds on the module's clock}.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "DockPreview/ListenOnlyTap.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "Verbs.h"
#include "WindowKitX11/EwmhDockReader.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

QJsonValue rootRect(const QRect& r)
{
    return qv::json::orderedObject({{QStringLiteral("x"), r.x()},
                                    {QStringLiteral("y"), r.y()},
                                    {QStringLiteral("width"), r.width()},
                                    {QStringLiteral("height"), r.height()}});
}

int snapshot()
{
    auto service = qv::windowkit::X11WindowService::create();
    if (!service) {
        err(QStringLiteral("qvctl dock: no X display"));
        return 1;
    }
    qv::windowkit::EwmhDockReader reader(*service);
    const auto reading = reader.read();
    if (!reading) {
        out(QStringLiteral("none"));
        return 0;
    }
    const QJsonObject snapshot = reading->snapshot.toJson().toObject();
    QList<std::pair<QString, QJsonValue>> members;
    for (const char* key : {"edge", "frame", "icons", "screen", "usableTop"})
        members.append({QString::fromLatin1(key), snapshot.value(QLatin1String(key))});
    QJsonArray icons;
    for (const QRect& icon : reading->rootIcons)
        icons.append(rootRect(icon));
    members.append({QStringLiteral("usable"), reading->isUsable});
    members.append(
        {QStringLiteral("root"), qv::json::orderedObject({{QStringLiteral("frame"), rootRect(reading->rootFrame)},
                                                          {QStringLiteral("icons"), icons},
                                                          {QStringLiteral("screen"), rootRect(reading->rootScreen)}})});
    printJson(qv::json::orderedObject(members));
    return 0;
}

int listen()
{
    using qv::dockpreview::InputEvent;
    namespace EventMask = qv::dockpreview::EventMask;
    auto tap = qv::dockpreview::ListenOnlyTap::create(
        EventMask::leftMouseDown | EventMask::mouseMoved, [](const InputEvent& event) {
            printJson(qv::json::orderedObject(
                {{QStringLiteral("kind"), event.type == InputEvent::Type::leftMouseDown
                                              ? QStringLiteral("leftMouseDown")
                                              : QStringLiteral("mouseMoved")},
                 {QStringLiteral("position"), QJsonArray{event.position.x(), event.position.y()}},
                 {QStringLiteral("clickCount"), event.clickCount},
                 {QStringLiteral("time"), event.timestamp}}));
        });
    if (!tap) {
        err(QStringLiteral("qvctl dock: the input listener cannot run here"));
        return 1;
    }
    err(QStringLiteral("listening"));
    return QCoreApplication::exec();
}

const Verb kDockReaderVerbs[] = {
    {"snapshot", "   the taskbar read as a Dock, as `dock icon-at` reads it, with \"usable\" and \"root\"; or \"none\"",
     [](const QStringList& args) { return args.isEmpty() ? snapshot() : wrongLine(); }},
    {"listen",
     "   one line per event of the listen-only tap until killed: {\"kind\", \"position\", \"clickCount\", \"time\"}",
     [](const QStringList& args) { return args.isEmpty() ? listen() : wrongLine(); }},
};

}  // namespace

VerbTable dockReaderVerbs()
{
    return kDockReaderVerbs;
}

}  // namespace qvctl
