#pragma once

#include <optional>

#include <QList>
#include <QRect>

#include "WindowKit/DockReader.h"

namespace qv::windowkit {

class X11WindowService;

/// A stand-in for the Dock reader: Linux has no Dock, so a taskbar is read as one. The Dock is a mapped window of
/// the dock type (a managed client or a top-level child of the root) whose outer frame holds icon rectangles: the
/// _NET_WM_ICON_GEOMETRY a taskbar publishes on each client window for the rectangle of its button. Of several
/// such windows, the one holding most rectangles (the first found on a tie).
///
/// Every managed client with a well-formed rectangle (four values, positive size, inside the dock) gives one
/// running application icon per distinct rectangle, named by the service's application identity (of several
/// applications on one rectangle, the first in client-list order); this process's windows give none. Icons go
/// along the dock: by x for a horizontal one, from the top for a vertical one. Launchers of applications that are
/// not running are invisible, and nothing is magnified.
///
/// Rectangles go from root pixels to logical pixels (`PixelScale`) and into the bottom-up space against the
/// primary screen's height. The screen is chosen among Qt's screens in their order (the RandR monitors without a
/// GUI application), the usable top is that monitor's usable area as `ScreenLayout` gives it. A panel along the
/// top of the screen is horizontal and reads as `bottom`.
///
/// No dock, or no rectangle inside one: no snapshot. Every call reads again; its requests are pipelined on the
/// service's connection and every wait shares one 0.25 s bound; a window gone during the read is skipped. Main
/// thread only.
class EwmhDockReader final : public DockReading {
public:
    /// The snapshot with what it was read from, in root pixels.
    struct Reading {
        DockSnapshot snapshot;
        quint32 dockWindow = 0;
        QRect rootFrame;
        /// In the snapshot's icon order.
        QList<QRect> rootIcons;
        QRect rootScreen;
        /// The frame is not empty and meets its screen: a dock hidden off its screen is not.
        bool isUsable = false;
    };

    /// The service must outlive the reader.
    explicit EwmhDockReader(X11WindowService& service);

    std::optional<DockSnapshot> snapshot() override;
    std::optional<Reading> read();

    static bool isUsable(const DockSnapshot& snapshot);

private:
    X11WindowService& m_service;
};

}  // namespace qv::windowkit
