#pragma once

#include <optional>

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

namespace qv::windowkit {

/// What the X server said about one client window in one batch of requests, in root pixels. A field is absent
/// (or empty) when its part was not asked for, the property is not set, or the answer did not come in time.
struct WindowDetails {
    quint32 window = 0;
    /// Every request of the batch about this window was answered in time; an X error is an answer (the window is
    /// gone). When false, an absent field may only be late: nothing here says that the window is gone.
    bool answered = true;

    // Geometry.
    /// The window answered its attribute request: it exists.
    bool exists = false;
    bool isViewable = false;
    /// The client area: its origin in root coordinates and its size.
    std::optional<QRect> clientGeometry;
    /// Decoration sizes from _NET_FRAME_EXTENTS (left, top, right, bottom); zero when the window manager set none.
    QMargins frameExtents;

    // Ownership.
    /// The process of the client connection, as the server knows it (X-Resource).
    std::optional<qint32> serverPid;
    /// _NET_WM_PID, as the client claims it.
    std::optional<qint32> propertyPid;
    /// _NET_WM_WINDOW_TYPE atoms in the client's order of preference; absent when the read failed.
    std::optional<QList<quint32>> windowTypes;
    std::optional<quint32> transientFor;

    // Naming.
    QString wmClassInstance;
    QString wmClassName;
    std::optional<QString> gtkApplicationId;
    std::optional<QString> kdeDesktopFile;

    // Description.
    /// _NET_WM_NAME, else WM_NAME; absent when neither could be read.
    std::optional<QString> title;
    QList<quint32> states;
    std::optional<quint32> desktop;
    /// WM_NORMAL_HINTS: the minimum (the base size when no minimum is set), maximum and base size, and the resize
    /// increments (1 x 1 when none is set).
    std::optional<QSize> minSize;
    std::optional<QSize> maxSize;
    std::optional<QSize> baseSize;
    QSize resizeIncrement{1, 1};
    bool supportsDeleteWindow = false;
    /// _NET_WM_ALLOWED_ACTIONS; absent when the window manager set none.
    std::optional<QList<quint32>> allowedActions;

    // Struts.
    /// _NET_WM_STRUT_PARTIAL (12 values), else _NET_WM_STRUT (4 values); empty without either.
    QList<quint32> strut;

    /// The server's pid, else the client's claim.
    std::optional<qint32> pid() const { return serverPid ? serverPid : propertyPid; }
    /// The client area grown by the decorations: the window's outer frame.
    std::optional<QRect> outerFrame() const;
    /// The client size a window manager grants for `requested`: bounded by the maximum and the minimum, then
    /// stepped down to the base size plus whole resize increments (the minimum stands in for a missing base).
    QSize grantedClientSize(QSize requested) const;
};

}  // namespace qv::windowkit
