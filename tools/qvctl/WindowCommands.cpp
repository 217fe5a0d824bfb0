// qvctl windows: other applications' windows through the X11 window service.
//
//   qvctl windows list
//       The listing as a JSON array, front to back, one object per window:
//       {"number": N, "pid": N, "token": N, "title": S, "app": S, "bundleID": S|null, "subrole": S|null,
//        "frame": [x, y, width, height], "flags": ["resizable", "minimized", "currentSpace"]}
//       (a flag is present when it holds).
//   qvctl windows frame NUMBER X Y W H
//       Sets the outer frame of listed window NUMBER (decimal or 0x hex) and prints the frame read back:
//       "frame X Y W H". When the window took no frame (it went, or its frame could not be read back) it says so on
//       standard error and exits 1.
//   qvctl windows watch
//       Prints "ready" once observing, then one line per event until killed: the event's name, and for events
//       with a payload a space and a JSON object ({"number", "pid", "token"} for a window, "title" for title
//       changes, the full window for "created", {"pid", "bundleID"} for applications).
// Frames are in logical pixels, which are root pixels here. Exit status 1 when no display can be reached or the
// window is not listed, 2 on bad arguments.

#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Verbs.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

using namespace qv::windowkit;

QJsonArray frameJson(const QRectF& frame)
{
    return QJsonArray{frame.x(), frame.y(), frame.width(), frame.height()};
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject handleJson(const WindowHandle& handle)
{
    QJsonObject o;
    o.insert(QStringLiteral("number"), handle.id ? QJsonValue(qint64(*handle.id)) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("pid"), handle.ownerPID);
    o.insert(QStringLiteral("token"), handle.axToken);
    return o;
}

QJsonObject windowJson(const WindowInfo& info)
{
    QJsonObject o = handleJson(info.handle);
    o.insert(QStringLiteral("title"), info.title);
    o.insert(QStringLiteral("app"), info.appName);
    o.insert(QStringLiteral("bundleID"), optionalText(info.bundleID));
    o.insert(QStringLiteral("subrole"), optionalText(info.subrole));
    o.insert(QStringLiteral("frame"), frameJson(info.frame));
    QJsonArray flags;
    if (info.isResizable)
        flags.append(QStringLiteral("resizable"));
    if (info.isMinimized)
        flags.append(QStringLiteral("minimized"));
    if (info.isOnCurrentSpace)
        flags.append(QStringLiteral("currentSpace"));
    o.insert(QStringLiteral("flags"), flags);
    return o;
}

QString windowCompact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString eventLine(const WindowEvent& event)
{
    const QString payload =
        std::visit(qv::overloaded{
                       [](const WindowEvent::Created& e) { return windowCompact(windowJson(e.info)); },
                       [](const WindowEvent::Destroyed& e) { return windowCompact(handleJson(e.handle)); },
                       [](const WindowEvent::Minimized& e) { return windowCompact(handleJson(e.handle)); },
                       [](const WindowEvent::Deminimized& e) { return windowCompact(handleJson(e.handle)); },
                       [](const WindowEvent::Moved& e) { return windowCompact(handleJson(e.handle)); },
                       [](const WindowEvent::Resized& e) { return windowCompact(handleJson(e.handle)); },
                       [](const WindowEvent::TitleChanged& e) {
                           QJsonObject o = handleJson(e.handle);
                           o.insert(QStringLiteral("title"), e.title);
                           return windowCompact(o);
                       },
                       [](const WindowEvent::Focused& e) { return windowCompact(handleJson(e.handle)); },
                       [](const WindowEvent::AppLaunched& e) {
                           return windowCompact(QJsonObject{{QStringLiteral("pid"), e.pid},
                                                            {QStringLiteral("bundleID"), optionalText(e.bundleID)}});
                       },
                       [](const WindowEvent::AppTerminated& e) {
                           return windowCompact(QJsonObject{{QStringLiteral("pid"), e.pid}});
                       },
                       [](const WindowEvent::AppHidden& e) {
                           return windowCompact(QJsonObject{{QStringLiteral("pid"), e.pid}});
                       },
                       [](const WindowEvent::AppUnhidden& e) {
                           return windowCompact(QJsonObject{{QStringLiteral("pid"), e.pid}});
                       },
                       [](const WindowEvent::SpaceChanged&) { return QString(); },
                       [](const WindowEvent::ScreensChanged&) { return QString(); },
                   },
                   event.variant());
    return payload.isEmpty() ? event.name() : event.name() + u' ' + payload;
}

std::unique_ptr<X11WindowService> openService()
{
    auto service = X11WindowService::create(PixelScale(1.0));
    if (!service)
        err(QStringLiteral("qvctl windows: no X display can be reached"));
    return service;
}

int list()
{
    const auto service = openService();
    if (!service)
        return 1;
    QJsonArray windows;
    for (const WindowInfo& info : service->windows())
        windows.append(windowJson(info));
    out(QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Indented)).trimmed());
    return 0;
}

int frame(const QStringList& args)
{
    if (args.size() != 5)
        return wrongLine();
    bool ok = false;
    const quint32 number = args[0].toUInt(&ok, 0);
    if (!ok) {
        err(QStringLiteral("qvctl windows frame: bad window number %1").arg(args[0]));
        return 2;
    }
    // Beyond any screen the X server can describe, and far from where a cast to its 32-bit fields overflows.
    constexpr double bound = 1'000'000;
    double values[4] = {};
    for (int i = 0; i < 4; ++i)
        values[i] = numberArgument(args[i + 1], -bound, bound, "X Y W H");
    const auto service = openService();
    if (!service)
        return 1;
    for (const WindowInfo& info : service->windows()) {
        if (info.handle.id != number)
            continue;
        const auto applied = service->setFrame(QRectF(values[0], values[1], values[2], values[3]), info.handle);
        if (!applied) {
            err(QStringLiteral("qvctl windows frame: window %1 took no frame: it is gone or did not answer in time")
                    .arg(args[0]));
            return 1;
        }
        out(QStringLiteral("frame %1 %2 %3 %4")
                .arg(applied->x())
                .arg(applied->y())
                .arg(applied->width())
                .arg(applied->height()));
        return 0;
    }
    err(QStringLiteral("qvctl windows frame: window %1 is not listed").arg(args[0]));
    return 1;
}

int watch()
{
    const auto service = openService();
    if (!service)
        return 1;
    X11WindowObserver observer(*service);
    observer.start([](const WindowEvent& event) { out(eventLine(event)); });
    QObject::connect(&service->connection(), &X11WindowConnection::connectionLost, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(1); });
    out(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

const Verb kWindowVerbs[] = {
    {"list",
     "   the listing as a JSON array, front to back: {\"number\", \"pid\", \"token\", \"title\", \"app\", "
     "\"bundleID\", \"subrole\", \"frame\", \"flags\"} per window",
     [](const QStringList& args) { return args.isEmpty() ? list() : wrongLine(); }},
    {"frame",
     "NUMBER X Y W H   sets the outer frame of a listed window and prints the frame read back, \"frame X Y W H\"; "
     "exit 1 when the window took none",
     frame},
    {"watch", "   \"ready\", then one line per event until killed",
     [](const QStringList& args) { return args.isEmpty() ? watch() : wrongLine(); }},
};

}  // namespace

Subcommand windowsSubcommand()
{
    return {"windows", "other applications' windows on X11", {kWindowVerbs}};
}

}  // namespace qvctl
