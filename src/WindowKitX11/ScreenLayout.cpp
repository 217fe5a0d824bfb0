#include "WindowKitX11/ScreenLayout.h"

#include <algorithm>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "WindowKit/Geometry.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"

namespace qv::windowkit {

namespace {

QRect strip(quint32 x, quint32 y, quint32 width, quint32 height)
{
    const auto limit = [](quint32 v) { return int(std::min<quint32>(v, 32767)); };
    return QRect(limit(x), limit(y), limit(width), limit(height));
}

}  // namespace

QList<ScreenLayout::Strut> ScreenLayout::strutsOf(const QList<quint32>& values, const QSize& rootSize)
{
    QList<quint32> v = values;
    if (v.size() == 4) {
        const quint32 w = quint32(rootSize.width()), h = quint32(rootSize.height());
        v << 0 << (h ? h - 1 : 0) << 0 << (h ? h - 1 : 0) << 0 << (w ? w - 1 : 0) << 0 << (w ? w - 1 : 0);
    }
    QList<Strut> struts;
    if (v.size() != 12)
        return struts;
    const quint32 rootW = quint32(std::max(rootSize.width(), 0));
    const quint32 rootH = quint32(std::max(rootSize.height(), 0));
    auto span = [](quint32 start, quint32 end) { return end >= start ? end - start + 1 : 0u; };
    if (v[0] > 0 && span(v[4], v[5]) > 0)
        struts.append({Side::left, strip(0, v[4], v[0], span(v[4], v[5]))});
    if (v[1] > 0 && v[1] <= rootW && span(v[6], v[7]) > 0)
        struts.append({Side::right, strip(rootW - v[1], v[6], v[1], span(v[6], v[7]))});
    if (v[2] > 0 && span(v[8], v[9]) > 0)
        struts.append({Side::top, strip(v[8], 0, span(v[8], v[9]), v[2])});
    if (v[3] > 0 && v[3] <= rootH && span(v[10], v[11]) > 0)
        struts.append({Side::bottom, strip(v[10], rootH - v[3], span(v[10], v[11]), v[3])});
    return struts;
}

std::optional<qsizetype> ScreenLayout::monitorAt(const QPointF& point) const
{
    if (monitors.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        if (geometry::containsPoint(QRectF(monitors[i].geometry), point))
            return i;
    }
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary)
            return i;
    }
    return 0;
}

QRect ScreenLayout::usableArea(qsizetype monitor) const
{
    const QRect geometry = monitors.at(monitor).geometry;
    QRect usable = geometry;
    if (workArea) {
        const QRect shared = geometry.intersected(*workArea);
        if (!shared.isEmpty())
            usable = shared;
    }
    if (monitors.size() > 1) {
        for (const Strut& strut : struts) {
            if (!strut.area.intersects(geometry))
                continue;
            switch (strut.side) {
            case Side::left:
                usable.setLeft(std::max(usable.left(), strut.area.right() + 1));
                break;
            case Side::right:
                usable.setRight(std::min(usable.right(), strut.area.left() - 1));
                break;
            case Side::top:
                usable.setTop(std::max(usable.top(), strut.area.bottom() + 1));
                break;
            case Side::bottom:
                usable.setBottom(std::min(usable.bottom(), strut.area.top() - 1));
                break;
            }
        }
    }
    return usable.isEmpty() ? geometry : usable;
}

std::optional<QRect> ScreenLayout::usableFrame(const QRect& frame) const
{
    const QPointF centre(frame.x() + frame.width() / 2.0, frame.y() + frame.height() / 2.0);
    const auto monitor = monitorAt(centre);
    if (!monitor)
        return std::nullopt;
    return usableArea(*monitor);
}

ScreenLayout ScreenLayout::read(X11WindowConnection& connection)
{
    xcb_connection_t* c = connection.raw();
    const quint32 root = connection.root();
    const auto deadline = X11WindowConnection::Deadline::fromNow();

    std::optional<xcb_randr_get_monitors_cookie_t> monitorsCookie;
    if (connection.hasMonitors())
        monitorsCookie = xcb_randr_get_monitors(c, root, 1);
    const auto desktopCookie =
        xcb_get_property(c, 0, root, connection.atom(X11Atom::NetCurrentDesktop), XCB_ATOM_CARDINAL, 0, 1);
    const auto workAreaCookie =
        xcb_get_property(c, 0, root, connection.atom(X11Atom::NetWorkarea), XCB_ATOM_CARDINAL, 0, 4 * 64);
    const auto clientsCookie =
        xcb_get_property(c, 0, root, connection.atom(X11Atom::NetClientList), XCB_ATOM_WINDOW, 0, 4096);
    connection.flush();

    ScreenLayout layout;
    if (monitorsCookie) {
        if (auto reply = connection.reply<xcb_randr_get_monitors_reply_t>(*monitorsCookie, deadline)) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                const QRect geometry(it.data->x, it.data->y, it.data->width, it.data->height);
                if (!geometry.isEmpty())
                    layout.monitors.append({geometry, bool(it.data->primary)});
            }
        }
    }
    if (layout.monitors.isEmpty())
        layout.monitors.append({QRect(QPoint(0, 0), connection.rootSize()), true});

    auto desktop = connection.reply<xcb_get_property_reply_t>(desktopCookie, deadline);
    auto workArea = connection.reply<xcb_get_property_reply_t>(workAreaCookie, deadline);
    if (desktop && workArea && desktop->format == 32 && workArea->format == 32
        && xcb_get_property_value_length(desktop.get()) >= 4) {
        const quint32 current = *static_cast<const quint32*>(xcb_get_property_value(desktop.get()));
        const auto* areas = static_cast<const quint32*>(xcb_get_property_value(workArea.get()));
        const quint64 count = quint64(xcb_get_property_value_length(workArea.get())) / 16;
        if (current < count) {
            const quint32* a = areas + 4 * current;
            layout.workArea = strip(a[0], a[1], a[2], a[3]);
        }
    }

    auto clients = connection.reply<xcb_get_property_reply_t>(clientsCookie, deadline);
    if (layout.monitors.size() > 1 && clients && clients->format == 32) {
        const auto* ids = static_cast<const quint32*>(xcb_get_property_value(clients.get()));
        const int count = xcb_get_property_value_length(clients.get()) / 4;
        const QList<quint32> windows(ids, ids + count);
        for (const WindowDetails& details :
             WindowDetailsReader::read(connection, windows, WindowDetailsReader::Struts, deadline))
            layout.struts.append(strutsOf(details.strut, connection.rootSize()));
    }
    return layout;
}

}  // namespace qv::windowkit
