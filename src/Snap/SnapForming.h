#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QRectF>

#include "Snap/Layout.h"
#include "Snap/Zone.h"
#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {
class WindowRegistry;
class WindowService;
}  // namespace qv::windowkit

namespace qv::snap {

class GroupManager;

/// Turns consecutive snaps into one layout on one screen into a snap group: keeps the group being formed (the
/// layout, the screen, the windows snapped into it with their zones and applied frames, and the id of the snap
/// group formed from it) and forms, extends or reshapes that snap group in the manager once two windows stand in
/// their zones. A snap into another layout or screen starts anew and leaves the old snap group standing.
///
/// A member stands while it is on the current desktop and its frame still covers at least 80 % (intersection over
/// union) of the frame its snap applied, or, once its snap group stands, always. Screens and frames are in the
/// window service's coordinates. Main thread only.
class SnapForming {
public:
    struct Member {
        windowkit::WindowHandle handle;
        Zone zone;
        /// The frame the snap applied; none when the caller did not know it.
        std::optional<QRectF> frame;
        bool operator==(const Member&) const = default;
    };
    struct Group {
        Layout layout;
        QRectF screen;
        QList<Member> members;
        std::optional<int> groupID;
    };

    /// The service and registry must outlive it.
    SnapForming(windowkit::WindowService& windows, windowkit::WindowRegistry& registry);

    const std::optional<Group>& forming() const { return m_forming; }

    /// Records a snap of `window` into `zone` of `layout` on `screen`. `manager` none keeps the forming group up
    /// to date without forming snap groups; `groupActionsEnabled` lets an edge snap dissolve another snap group
    /// the window stood in.
    void update(GroupManager* manager, bool groupActionsEnabled, const windowkit::WindowHandle& window,
                const Zone& zone, const Layout& layout, const QRectF& screen, const std::optional<QRectF>& appliedFrame,
                bool fromEdge);
    /// The layout an edge snap into `zone` belongs to: the forming layout it continues, else the edge layout
    /// holding the zones that would remain with it.
    std::optional<Layout> edgeLayout(GroupManager* manager, const windowkit::WindowHandle& window, const Zone& zone,
                                     const QRectF& screen);
    /// Removes the matching members; the forming group ends with its last member. The manager is not told.
    void forget(const std::function<bool(const windowkit::WindowHandle&)>& matches);
    void forget(const windowkit::WindowHandle& window);
    void reset() { m_forming.reset(); }

    /// Whether two screen rectangles share a positive area.
    static bool sameScreen(const QRectF& a, const QRectF& b);

private:
    QList<Member> standingMembers(GroupManager* manager, const Group& group);
    QList<Member> remaining(GroupManager* manager, const Group& group, const windowkit::WindowHandle& window,
                            const Zone& zone);

    windowkit::WindowService& m_windows;
    windowkit::WindowRegistry& m_registry;
    std::optional<Group> m_forming;
};

}  // namespace qv::snap
