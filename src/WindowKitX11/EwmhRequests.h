#pragma once

#include <QRect>

namespace qv::windowkit {

class X11WindowConnection;

/// The requests a pager sends the window manager about other clients' windows (EWMH and ICCCM client messages to
/// the root window). Sent without waiting; the window manager acts on them in its own time.
class EwmhRequests final {
public:
    EwmhRequests() = delete;

    /// _NET_ACTIVE_WINDOW: raise, focus and bring the window's desktop forward.
    static void activate(X11WindowConnection& connection, quint32 window);
    /// _NET_MOVERESIZE_WINDOW with north-west gravity: the outer frame's top-left corner goes to `frameOrigin`
    /// and the client area takes `clientSize`.
    static void moveResize(X11WindowConnection& connection, quint32 window, const QPoint& frameOrigin,
                           const QSize& clientSize);
    /// _NET_WM_STATE add or remove of one state atom.
    static void setState(X11WindowConnection& connection, quint32 window, quint32 state, bool on);
    /// WM_CHANGE_STATE to IconicState: minimise.
    static void iconify(X11WindowConnection& connection, quint32 window);
    /// _NET_CLOSE_WINDOW. The window manager asks the client with WM_DELETE_WINDOW, or kills the client when it
    /// does not take that protocol, so callers send it only to windows that do.
    static void close(X11WindowConnection& connection, quint32 window);
};

}  // namespace qv::windowkit
