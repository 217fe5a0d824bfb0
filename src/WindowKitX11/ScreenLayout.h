#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace qv::windowkit {

class X11WindowConnection;

/// The monitors of the root window and what panels take of them, in root pixels. The usable area of a monitor is
/// its geometry intersected with the current desktop's _NET_WORKAREA (which carries the window manager's margins
/// and the panels' struts); where several monitors share that one work area, the struts of the panels that lie on
/// the monitor reduce it further.
struct ScreenLayout {
    struct Monitor {
        QRect geometry;
        bool primary = false;
        friend bool operator==(const Monitor&, const Monitor&) = default;
    };
    enum class Side { left, right, top, bottom };
    /// The strip of the root that a panel reserves along one edge.
    struct Strut {
        Side side = Side::top;
        QRect area;
        friend bool operator==(const Strut&, const Strut&) = default;
    };

    QList<Monitor> monitors;
    std::optional<QRect> workArea;
    QList<Strut> struts;

    /// RandR monitors (the whole root without RandR 1.5), the work area of the current desktop and, with more
    /// than one monitor, the struts of the managed windows. Each read bounded.
    static ScreenLayout read(X11WindowConnection& connection);
    /// The strips of a _NET_WM_STRUT_PARTIAL (12 values) or _NET_WM_STRUT (4 values) on a root of `rootSize`.
    static QList<Strut> strutsOf(const QList<quint32>& values, const QSize& rootSize);

    /// The first monitor holding the point (left and top edges inside, right and bottom outside), else the
    /// primary one, else the first; absent without monitors.
    std::optional<qsizetype> monitorAt(const QPointF& point) const;
    /// The usable area of one monitor; the monitor's geometry when nothing usable is left of it.
    QRect usableArea(qsizetype monitor) const;
    /// The usable area of the monitor that holds the centre of `frame`; absent without monitors.
    std::optional<QRect> usableFrame(const QRect& frame) const;
};

}  // namespace qv::windowkit
