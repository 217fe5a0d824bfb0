#pragma once

#include <vector>

#include <QRectF>
#include <QString>

#include "Snap/Zone.h"
#include "WindowKit/WindowHandle.h"

namespace qv::snap {

/// A window of a snap group and the zone it fills.
struct SnapMember {
    windowkit::WindowHandle window;
    Zone zone;

    bool operator==(const SnapMember&) const = default;
};

/// Windows snapped together into the zones of one layout on one screen.
struct SnapGroup {
    int id = 0;
    /// The layout it was formed from; informative only.
    QString layoutID;
    /// The screen area the zones are fractions of, in window space.
    QRectF screen;
    /// In the order given at forming or adding.
    std::vector<SnapMember> members;
    bool isMinimized = false;

    bool contains(const windowkit::WindowHandle& window) const;
    void remove(const windowkit::WindowHandle& window);
    /// Appends the window with its zone, after dropping the window's old place and the zone's old occupant.
    void add(const windowkit::WindowHandle& window, const Zone& zone);
    /// Member i gets zone i; nothing changes unless the counts agree and the group has members.
    void updateZones(const std::vector<Zone>& zones);

    bool operator==(const SnapGroup&) const = default;
};

}  // namespace qv::snap
