#pragma once

#include <optional>

#include <QHash>

#include "WindowKit/SpaceProbe.h"

namespace qv::windowkit {

class X11WindowConnection;

/// Spaces on X11 are EWMH desktops: a window's Spaces are its _NET_WM_DESKTOP (every desktop for a window on all
/// of them, none when it has no desktop), the active Space is _NET_CURRENT_DESKTOP. Space ids are desktop indexes.
/// Full screen is a window state on X11, not a Space of its own.
class X11SpaceProbe final {
public:
    /// The value of _NET_WM_DESKTOP for a window shown on every desktop.
    static constexpr quint32 allDesktops = 0xFFFFFFFF;

    X11SpaceProbe() = delete;

    /// A probe asking the server on every call (each read bounded). Without a window manager that keeps
    /// desktops (no _NET_CURRENT_DESKTOP) the probe decides from the public signals only. The connection must
    /// outlive the probe's use; main thread only.
    static SpaceProbe make(X11WindowConnection& connection);
    /// A probe over desktops read beforehand in one batch: `desktops` maps each window to its _NET_WM_DESKTOP
    /// (absent when it has none).
    static SpaceProbe fromDesktops(QHash<quint32, std::optional<quint32>> desktops, quint32 desktopCount,
                                   quint32 currentDesktop);
    /// The Spaces of a window with desktop property `desktop`.
    static QList<quint64> spacesOf(std::optional<quint32> desktop, quint32 desktopCount);
};

}  // namespace qv::windowkit
