#include "WindowKitX11/EwmhRequests.h"

#include <array>

#include <xcb/xcb.h>

#include "WindowKitX11/X11WindowConnection.h"

namespace qv::windowkit {

namespace {

// Requests come from a pager: window managers honour them without focus-stealing checks.
constexpr quint32 kSourcePager = 2;

void send(X11WindowConnection& connection, quint32 window, quint32 type, const std::array<quint32, 5>& data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i)
        message.data.data32[i] = data[i];
    xcb_send_event(connection.raw(), 0, connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    connection.flush();
}

}  // namespace

void EwmhRequests::activate(X11WindowConnection& connection, quint32 window)
{
    send(connection, window, connection.atom(X11Atom::NetActiveWindow), {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0});
}

void EwmhRequests::moveResize(X11WindowConnection& connection, quint32 window, const QPoint& frameOrigin,
                              const QSize& clientSize)
{
    constexpr quint32 hasX = 1u << 8, hasY = 1u << 9, hasWidth = 1u << 10, hasHeight = 1u << 11;
    const quint32 flags = XCB_GRAVITY_NORTH_WEST | hasX | hasY | hasWidth | hasHeight | (kSourcePager << 12);
    send(connection, window, connection.atom(X11Atom::NetMoveresizeWindow),
         {flags, quint32(frameOrigin.x()), quint32(frameOrigin.y()), quint32(clientSize.width()),
          quint32(clientSize.height())});
}

void EwmhRequests::setState(X11WindowConnection& connection, quint32 window, quint32 state, bool on)
{
    send(connection, window, connection.atom(X11Atom::NetWmState), {on ? 1u : 0u, state, 0, kSourcePager, 0});
}

void EwmhRequests::iconify(X11WindowConnection& connection, quint32 window)
{
    constexpr quint32 iconicState = 3;
    send(connection, window, connection.atom(X11Atom::WmChangeState), {iconicState, 0, 0, 0, 0});
}

void EwmhRequests::close(X11WindowConnection& connection, quint32 window)
{
    send(connection, window, connection.atom(X11Atom::NetCloseWindow), {XCB_CURRENT_TIME, kSourcePager, 0, 0, 0});
}

}  // namespace qv::windowkit
