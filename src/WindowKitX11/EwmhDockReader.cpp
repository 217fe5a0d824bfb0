#include "WindowKitX11/EwmhDockReader.h"

#include <algorithm>
#include <numeric>

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenLayout.h"
#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

namespace {

using Deadline = X11WindowConnection::Deadline;

/// Logical frames (top-down) in Qt's order, and the primary one's height.
struct Screens {
    QList<QRectF> frames;
    qreal primaryHeight = 0;
};

Screens screensOf(const ScreenLayout& layout, const PixelScale& scale)
{
    Screens screens;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QGuiApplication::platformName() == QLatin1String("xcb")) {
        for (const QScreen* screen : QGuiApplication::screens())
            screens.frames.append(QRectF(screen->geometry()));
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            screens.primaryHeight = primary->geometry().height();
        return screens;
    }
    for (const ScreenLayout::Monitor& monitor : layout.monitors) {
        screens.frames.append(scale.toLogical(monitor.geometry));
        if (monitor.primary && screens.primaryHeight == 0)
            screens.primaryHeight = scale.toLogical(monitor.geometry).height();
    }
    if (screens.primaryHeight == 0 && !screens.frames.isEmpty())
        screens.primaryHeight = screens.frames.first().height();
    return screens;
}

/// A rectangle of exactly four values with a positive size; the position may be negative.
std::optional<QRect> iconRect(const std::optional<QList<quint32>>& values)
{
    if (!values || values->size() != 4)
        return std::nullopt;
    const auto x = qint32((*values)[0]);
    const auto y = qint32((*values)[1]);
    const quint32 w = (*values)[2];
    const quint32 h = (*values)[3];
    if (w == 0 || h == 0 || w > quint32(PixelScale::maxExtent) || h > quint32(PixelScale::maxExtent)
        || x < PixelScale::minCoordinate || x > PixelScale::maxCoordinate || y < PixelScale::minCoordinate
        || y > PixelScale::maxCoordinate)
        return std::nullopt;
    return QRect(x, y, int(w), int(h));
}

}  // namespace

EwmhDockReader::EwmhDockReader(X11WindowService& service) : m_service(service) {}

bool EwmhDockReader::isUsable(const DockSnapshot& snapshot)
{
    const QRectF frame = snapshot.frame();
    return !frame.isEmpty() && frame.intersects(snapshot.screen());
}

std::optional<DockSnapshot> EwmhDockReader::snapshot()
{
    auto reading = read();
    if (!reading)
        return std::nullopt;
    return std::move(reading->snapshot);
}

std::optional<EwmhDockReader::Reading> EwmhDockReader::read()
{
    X11WindowConnection& connection = m_service.connection();
    const quint32 root = connection.root();
    const Deadline deadline = Deadline::fromNow();

    // The managed clients and the root's children, pipelined.
    const auto treeCookie = xcb_query_tree(connection.raw(), root);
    const auto clients =
        WindowDetailsReader::cardinals(connection, root, connection.atom(X11Atom::NetClientList), 65536, deadline)
            .value_or(QList<quint32>());
    auto tree = connection.reply<xcb_query_tree_reply_t>(treeCookie, deadline);
    QList<quint32> candidates = clients;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (!clients.contains(children[i]))
                candidates.append(children[i]);
    }

    // Who is a dock, and who publishes a rectangle.
    const auto types =
        WindowDetailsReader::cardinals(connection, candidates, connection.atom(X11Atom::NetWmWindowType), 32, deadline);
    const auto geometries =
        WindowDetailsReader::cardinals(connection, clients, connection.atom(X11Atom::NetWmIconGeometry), 8, deadline);
    const quint32 dockType = connection.atom(X11Atom::NetWmWindowTypeDock);
    QList<quint32> docks;
    for (qsizetype i = 0; i < candidates.size(); ++i)
        if (types[i] && types[i]->contains(dockType))
            docks.append(candidates[i]);
    if (docks.isEmpty())
        return std::nullopt;
    QList<quint32> publishing;
    QList<QRect> rects;
    for (qsizetype i = 0; i < clients.size(); ++i) {
        if (const auto rect = iconRect(geometries[i])) {
            publishing.append(clients[i]);
            rects.append(*rect);
        }
    }

    const QList<WindowDetails> dockDetails =
        WindowDetailsReader::read(connection, docks, WindowDetailsReader::Geometry, deadline);
    const QList<WindowDetails> owners = WindowDetailsReader::read(
        connection, publishing,
        WindowDetailsReader::Geometry | WindowDetailsReader::Ownership | WindowDetailsReader::Naming, deadline);

    // The dock holding most rectangles; the first found on a tie.
    std::optional<QRect> dockFrame;
    quint32 dockWindow = 0;
    qsizetype best = 0;
    for (const WindowDetails& details : dockDetails) {
        const auto frame = details.outerFrame();
        if (!details.exists || !details.isViewable || !frame)
            continue;
        const auto held =
            std::count_if(rects.cbegin(), rects.cend(), [&](const QRect& r) { return frame->contains(r); });
        if (held > best) {
            best = held;
            dockFrame = frame;
            dockWindow = details.window;
        }
    }
    if (!dockFrame)
        return std::nullopt;

    struct Found {
        QRect rect;
        AppIdentityResolver::Identity identity;
    };
    QList<Found> found;
    for (qsizetype i = 0; i < publishing.size(); ++i) {
        const WindowDetails& details = owners[i];
        if (!details.answered || !details.exists || !dockFrame->contains(rects[i])
            || details.pid() == m_service.ownPID())
            continue;
        if (std::any_of(found.cbegin(), found.cend(), [&](const Found& f) { return f.rect == rects[i]; }))
            continue;
        found.append({rects[i], m_service.identity(details)});
    }
    if (found.isEmpty())
        return std::nullopt;
    // Sorted as positions, so that the identities are never moved.
    const bool horizontal = dockFrame->width() >= dockFrame->height();
    QList<qsizetype> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return horizontal ? found[a].rect.x() < found[b].rect.x() : found[a].rect.y() < found[b].rect.y();
    });

    const ScreenLayout layout = ScreenLayout::read(connection);
    const PixelScale& scale = m_service.scale();
    const Screens screens = screensOf(layout, scale);
    const auto toParts = [&](const QRect& r) {
        return CoordinateSpace::toAppKit(scale.toLogical(r), screens.primaryHeight);
    };
    QList<QRectF> screenFrames;
    for (const QRectF& frame : screens.frames)
        screenFrames.append(CoordinateSpace::toAppKit(frame, screens.primaryHeight));
    const QRectF frame = toParts(*dockFrame);
    const auto screen = DockReader::screenFrame(frame, screenFrames);
    if (!screen)
        return std::nullopt;

    QList<DockIcon> icons;
    QList<QRect> rootIcons;
    for (const qsizetype index : std::as_const(order)) {
        const Found& f = found[index];
        DockIcon icon;
        icon.frame = toParts(f.rect);
        icon.appName = f.identity.name;
        icon.bundleID = f.identity.bundleID;
        icon.isRunning = true;
        icon.kind = DockIconKind::application;
        icons.append(icon);
        rootIcons.append(f.rect);
    }
    const QRect rootScreen =
        scale.toRoot(CoordinateSpace::toAccessibility(*screen, screens.primaryHeight)).value_or(QRect());
    const std::optional<QRect> usable = layout.usableFrame(rootScreen);
    std::optional<qreal> usableTop;
    if (usable) {
        const QRectF top = toParts(*usable);
        usableTop = top.y() + top.height();
    }
    Reading reading{DockSnapshot(DockReader::edge(frame, *screen), frame, icons, *screen, usableTop),
                    dockWindow,
                    *dockFrame,
                    rootIcons,
                    rootScreen,
                    false};
    reading.isUsable = isUsable(reading.snapshot);
    return reading;
}

}  // namespace qv::windowkit
