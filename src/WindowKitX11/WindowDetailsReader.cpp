#include "WindowKitX11/WindowDetailsReader.h"

#include <vector>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include "PlatformX11/X11ClientPid.h"

namespace qv::windowkit {

namespace {

using PropertyCookie = std::optional<xcb_get_property_cookie_t>;

struct Pending {
    std::optional<xcb_get_window_attributes_cookie_t> attributes;
    std::optional<xcb_get_geometry_cookie_t> geometry;
    std::optional<xcb_translate_coordinates_cookie_t> position;
    PropertyCookie extents;
    std::optional<xcb_res_query_client_ids_cookie_t> clientIds;
    PropertyCookie netPid;
    PropertyCookie types;
    PropertyCookie transient;
    PropertyCookie wmClass;
    PropertyCookie gtkId;
    PropertyCookie kdeFile;
    PropertyCookie netName;
    PropertyCookie wmName;
    PropertyCookie states;
    PropertyCookie desktop;
    PropertyCookie hints;
    PropertyCookie protocols;
    PropertyCookie actions;
    PropertyCookie strutPartial;
    PropertyCookie strut;
};

xcb_get_property_cookie_t property(xcb_connection_t* c, quint32 window, quint32 atom, quint32 maxLongs)
{
    return xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, maxLongs);
}

using PropertyReply = platform::XcbPtr<xcb_get_property_reply_t>;

/// A window's replies, awaited against the batch's deadline, remembering whether one did not come in time.
class Replies final {
public:
    Replies(X11WindowConnection& connection, X11WindowConnection::Deadline deadline, bool& answered)
        : m_connection(connection), m_deadline(deadline), m_answered(answered)
    {
    }

    template <class Reply, class Cookie>
    platform::XcbPtr<Reply> await(Cookie cookie)
    {
        auto reply = m_connection.reply<Reply>(cookie, m_deadline);
        // Nothing once the bound has passed may be an answer still on its way, never proof that the window is gone.
        if (!reply && m_deadline.hasPassed())
            m_answered = false;
        return reply;
    }

    /// The reply of a property that is set; null otherwise.
    PropertyReply fetch(const PropertyCookie& cookie)
    {
        if (!cookie)
            return nullptr;
        PropertyReply reply = await<xcb_get_property_reply_t>(*cookie);
        if (!reply || reply->type == XCB_ATOM_NONE)
            return nullptr;
        return reply;
    }

private:
    X11WindowConnection& m_connection;
    X11WindowConnection::Deadline m_deadline;
    bool& m_answered;
};

QList<quint32> values32(const xcb_get_property_reply_t& reply)
{
    QList<quint32> values;
    if (reply.format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(&reply));
    const int count = xcb_get_property_value_length(&reply) / 4;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

QByteArray bytes(const xcb_get_property_reply_t& reply)
{
    if (reply.format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(&reply)), xcb_get_property_value_length(&reply));
}

QString text(const xcb_get_property_reply_t& reply, quint32 utf8Atom)
{
    const QByteArray raw = bytes(reply);
    // COMPOUND_TEXT and STRING are Latin-1 in their ASCII and Latin-1 parts; nobody sets anything else today.
    return reply.type == utf8Atom ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
}

std::optional<quint32> firstValue(const PropertyReply& reply)
{
    if (!reply)
        return std::nullopt;
    const QList<quint32> values = values32(*reply);
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

std::optional<QString> optionalText(const PropertyReply& reply, quint32 utf8Atom)
{
    if (!reply)
        return std::nullopt;
    return text(*reply, utf8Atom);
}

void readNormalHints(const xcb_get_property_reply_t& reply, WindowDetails& details)
{
    enum : quint32 { PMinSize = 16, PMaxSize = 32, PResizeInc = 64, PBaseSize = 256 };
    const QList<quint32> hints = values32(reply);
    if (hints.size() < 9)
        return;
    const quint32 flags = hints[0];
    auto size = [](quint32 w, quint32 h) -> std::optional<QSize> {
        if (w > 32767 || h > 32767)
            return std::nullopt;
        return QSize(int(w), int(h));
    };
    if (flags & PMinSize)
        details.minSize = size(hints[5], hints[6]);
    else if ((flags & PBaseSize) && hints.size() >= 17)
        details.minSize = size(hints[15], hints[16]);
    if (flags & PMaxSize)
        details.maxSize = size(hints[7], hints[8]);
    if ((flags & PBaseSize) && hints.size() >= 17)
        details.baseSize = size(hints[15], hints[16]);
    if ((flags & PResizeInc) && hints.size() >= 11) {
        // A step of 0 means none; one past any screen is no step a window manager could keep to.
        if (const auto step = size(hints[9], hints[10]); step && step->width() > 0 && step->height() > 0)
            details.resizeIncrement = *step;
    }
}

}  // namespace

QList<WindowDetails> WindowDetailsReader::read(X11WindowConnection& connection, const QList<quint32>& windows,
                                               unsigned parts, X11WindowConnection::Deadline deadline)
{
    xcb_connection_t* c = connection.raw();
    const quint32 root = connection.root();
    auto atom = [&connection](X11Atom a) { return connection.atom(a); };

    std::vector<Pending> pending(windows.size());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const quint32 w = windows[i];
        Pending& p = pending[i];
        if (parts & Geometry) {
            p.attributes = xcb_get_window_attributes(c, w);
            p.geometry = xcb_get_geometry(c, w);
            p.position = xcb_translate_coordinates(c, w, root, 0, 0);
            p.extents = property(c, w, atom(X11Atom::NetFrameExtents), 4);
        }
        if (parts & Ownership) {
            if (connection.hasClientIds()) {
                xcb_res_client_id_spec_t query{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
                p.clientIds = xcb_res_query_client_ids(c, 1, &query);
            }
            p.netPid = property(c, w, atom(X11Atom::NetWmPid), 1);
            p.types = property(c, w, atom(X11Atom::NetWmWindowType), 32);
            p.transient = property(c, w, XCB_ATOM_WM_TRANSIENT_FOR, 1);
        }
        if (parts & Naming) {
            p.wmClass = property(c, w, XCB_ATOM_WM_CLASS, 128);
            p.gtkId = property(c, w, atom(X11Atom::GtkApplicationId), 128);
            p.kdeFile = property(c, w, atom(X11Atom::KdeNetWmDesktopFile), 256);
        }
        if (parts & Description) {
            p.netName = property(c, w, atom(X11Atom::NetWmName), 1024);
            p.wmName = property(c, w, XCB_ATOM_WM_NAME, 1024);
            p.states = property(c, w, atom(X11Atom::NetWmState), 32);
            p.desktop = property(c, w, atom(X11Atom::NetWmDesktop), 1);
            p.hints = property(c, w, XCB_ATOM_WM_NORMAL_HINTS, 18);
            p.protocols = property(c, w, atom(X11Atom::WmProtocols), 32);
            p.actions = property(c, w, atom(X11Atom::NetWmAllowedActions), 64);
        }
        if (parts & Struts) {
            p.strutPartial = property(c, w, atom(X11Atom::NetWmStrutPartial), 12);
            p.strut = property(c, w, atom(X11Atom::NetWmStrut), 4);
        }
    }
    connection.flush();

    const quint32 utf8 = atom(X11Atom::Utf8String);
    QList<WindowDetails> result;
    result.reserve(windows.size());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        Pending& p = pending[i];
        WindowDetails d;
        d.window = windows[i];
        Replies replies(connection, deadline, d.answered);
        if (p.attributes) {
            if (auto attributes = replies.await<xcb_get_window_attributes_reply_t>(*p.attributes)) {
                d.exists = true;
                d.isViewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            }
            auto geometry = replies.await<xcb_get_geometry_reply_t>(*p.geometry);
            auto position = replies.await<xcb_translate_coordinates_reply_t>(*p.position);
            if (d.exists && geometry && position)
                d.clientGeometry = QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
            if (auto extents = replies.fetch(p.extents)) {
                const QList<quint32> e = values32(*extents);
                if (e.size() == 4 && e[0] < 32768 && e[1] < 32768 && e[2] < 32768 && e[3] < 32768)
                    d.frameExtents = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
            }
        }
        if (p.clientIds) {
            if (auto ids = replies.await<xcb_res_query_client_ids_reply_t>(*p.clientIds))
                d.serverPid = platform::localClientPid(*ids);
        }
        if (p.netPid) {
            if (const auto pid = firstValue(replies.fetch(p.netPid)); pid && *pid > 0 && *pid <= 0x7fffffff)
                d.propertyPid = static_cast<qint32>(*pid);
        }
        if (p.types) {
            // An unset type is an answer too (a normal window); only a missing reply leaves it unknown.
            if (auto reply = replies.await<xcb_get_property_reply_t>(*p.types))
                d.windowTypes = reply->type == XCB_ATOM_NONE ? QList<quint32>{} : values32(*reply);
        }
        if (p.transient)
            d.transientFor = firstValue(replies.fetch(p.transient));
        if (p.wmClass) {
            if (auto reply = replies.fetch(p.wmClass)) {
                const QList<QByteArray> parts = bytes(*reply).split('\0');
                if (!parts.isEmpty())
                    d.wmClassInstance = QString::fromLatin1(parts.value(0));
                d.wmClassName = QString::fromLatin1(parts.value(1));
            }
        }
        if (p.gtkId)
            d.gtkApplicationId = optionalText(replies.fetch(p.gtkId), utf8);
        if (p.kdeFile)
            d.kdeDesktopFile = optionalText(replies.fetch(p.kdeFile), utf8);
        if (p.netName) {
            d.title = optionalText(replies.fetch(p.netName), utf8);
            auto wmName = optionalText(replies.fetch(p.wmName), utf8);
            if (!d.title)
                d.title = wmName;
            if (auto states = replies.fetch(p.states))
                d.states = values32(*states);
            d.desktop = firstValue(replies.fetch(p.desktop));
            if (auto hints = replies.fetch(p.hints))
                readNormalHints(*hints, d);
            if (auto protocols = replies.fetch(p.protocols))
                d.supportsDeleteWindow = values32(*protocols).contains(atom(X11Atom::WmDeleteWindow));
            if (auto actions = replies.fetch(p.actions))
                d.allowedActions = values32(*actions);
        }
        if (p.strutPartial) {
            auto partial = replies.fetch(p.strutPartial);
            auto strut = replies.fetch(p.strut);
            if (partial && values32(*partial).size() == 12)
                d.strut = values32(*partial);
            else if (strut && values32(*strut).size() == 4)
                d.strut = values32(*strut);
        }
        result.append(std::move(d));
    }
    return result;
}

std::optional<QList<quint32>> WindowDetailsReader::cardinals(X11WindowConnection& connection, quint32 window,
                                                             quint32 property, quint32 maxValues,
                                                             X11WindowConnection::Deadline deadline)
{
    const auto cookie =
        xcb_get_property(connection.raw(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxValues);
    auto reply = connection.reply<xcb_get_property_reply_t>(cookie, deadline);
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32)
        return std::nullopt;
    return values32(*reply);
}

QList<std::optional<QList<quint32>>> WindowDetailsReader::cardinals(X11WindowConnection& connection,
                                                                    const QList<quint32>& windows, quint32 property,
                                                                    quint32 maxValues,
                                                                    X11WindowConnection::Deadline deadline)
{
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(std::size_t(windows.size()));
    for (const quint32 window : windows)
        cookies.push_back(
            xcb_get_property(connection.raw(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxValues));
    connection.flush();
    QList<std::optional<QList<quint32>>> result;
    result.reserve(windows.size());
    for (const auto& cookie : cookies) {
        auto reply = connection.reply<xcb_get_property_reply_t>(cookie, deadline);
        if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32)
            result.append(std::nullopt);
        else
            result.append(values32(*reply));
    }
    return result;
}

}  // namespace qv::windowkit
