#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include "QuorvelleCore/Foundation/Time.h"
#include "Snap/Layout.h"
#include "Snap/SnapGroup.h"
#include "WindowKit/EventSuppression.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowGroupProviding.h"
#include "WindowKit/WindowHandle.h"
#include "WindowKit/WindowService.h"

namespace qv::snap {

/// What happened to a grouped window, or to the screens.
namespace GroupEvent {
struct Closed {
    windowkit::WindowHandle window;
    bool operator==(const Closed&) const = default;
};
struct AppTerminated {
    qint32 pid = 0;
    bool operator==(const AppTerminated&) const = default;
};
struct Minimized {
    windowkit::WindowHandle window;
    bool operator==(const Minimized&) const = default;
};
struct Deminimized {
    windowkit::WindowHandle window;
    bool operator==(const Deminimized&) const = default;
};
struct MovedByUser {
    windowkit::WindowHandle window;
    bool operator==(const MovedByUser&) const = default;
};
struct ResizedByUser {
    windowkit::WindowHandle window;
    bool operator==(const ResizedByUser&) const = default;
};
struct ScreensChanged {
    QList<QRectF> available;
    bool operator==(const ScreensChanged&) const = default;
};
using Any = std::variant<Closed, AppTerminated, Minimized, Deminimized, MovedByUser, ResizedByUser, ScreensChanged>;
/// The group event of a window event; none for events that do not concern groups. A screen change is never made
/// here: its owner knows the available screen areas.
std::optional<Any> from(const windowkit::WindowEvent& event);
}  // namespace GroupEvent

/// What the owner should make happen to windows after an event.
namespace GroupEffect {
struct MinimizeAll {
    QList<windowkit::WindowHandle> windows;
    bool operator==(const MinimizeAll&) const = default;
};
struct RestoreAll {
    std::vector<SnapMember> members;
    bool operator==(const RestoreAll&) const = default;
};
struct Dissolve {
    bool operator==(const Dissolve&) const = default;
};
struct None {
    bool operator==(const None&) const = default;
};
using Any = std::variant<MinimizeAll, RestoreAll, Dissolve, None>;
}  // namespace GroupEffect

/// Frames within this many points on every edge are the same frame; NaN never matches.
bool frameMatches(const QRectF& a, const QRectF& b, qreal tolerance);

/// Owns the standing snap groups: forms and reshapes them, turns window events into effects and carries those out
/// through the window service, with its own frame changes told apart from the user's. Its moves are the service's
/// requested moves and may end later: a window whose move is still under way moves by the manager's doing until the
/// grace interval passes. Main thread only.
class GroupManager final : public windowkit::WindowGroupProviding {
public:
    struct FrameApplication {
        windowkit::WindowHandle window;
        QRectF requested;
        QRectF applied;
        bool operator==(const FrameApplication&) const = default;
    };

    GroupManager(windowkit::WindowService& windows, int maxGroups, QList<Layout> customLayouts, double zoneMargin,
                 SteadyNow now, double graceInterval);

    const std::vector<SnapGroup>& groups() const { return m_groups; }
    const windowkit::EventSuppression& suppression() const { return m_suppression; }
    void setCustomLayouts(QList<Layout> layouts) { m_customLayouts = std::move(layouts); }
    void setZoneMargin(double margin) { m_zoneMargin = margin; }

    std::optional<int> form(const QString& layout, const QRectF& screen, const std::vector<SnapMember>& members);
    /// Member i takes zone i of the layout, or the whole screen beyond its zones.
    std::optional<int> form(const QString& layout, const QRectF& screen, const QList<windowkit::WindowHandle>& members);
    void add(const windowkit::WindowHandle& window, const Zone& zone, int groupID);
    void reshape(int groupID, const QString& layout, const QRectF& screen, const std::vector<SnapMember>& members);
    GroupEffect::Any apply(const GroupEvent::Any& event, bool chained);
    void perform(const GroupEffect::Any& effect);
    void restore(int id);
    /// Moves the members to their new zones. Returns the moves asked for, each with the frame it applied when its
    /// move has ended by then (an empty rectangle otherwise); `ended` gets them all once every move has ended, never
    /// when one was superseded.
    std::vector<FrameApplication> updateZones(int groupID, const std::vector<Zone>& zones,
                                              std::function<void(const std::vector<FrameApplication>&)> ended = {});
    void noteAppliedFrame(const QRectF& frame, const windowkit::WindowHandle& window);

    QList<windowkit::WindowGroupSnapshot> groupSnapshots() const override;
    void restoreGroup(int id) override { restore(id); }

private:
    struct Expected {
        QRectF rect;
        SteadyClock::time_point at;
        /// The move has not ended yet: any frame of the window is the manager's doing.
        bool underWay = false;
    };

    QList<Zone> zonesOf(const QString& layout) const;
    SnapGroup* groupWithID(int id);
    std::optional<size_t> indexOfGroup(const windowkit::WindowHandle& window) const;
    bool isSelfCaused(const windowkit::WindowHandle& window);
    bool isOwnMinimizeChange(const windowkit::WindowHandle& window, bool minimized);
    void noteRequestedState(const windowkit::WindowHandle& window, bool minimized);
    GroupEffect::Any userMove(const windowkit::WindowHandle& window);
    GroupEffect::Any screensChanged(const QList<QRectF>& available);
    /// Moves a window; `ended` gets the frame it took (none when nothing was applied) once the move ended.
    void applyFrame(const QRectF& frame, const windowkit::WindowHandle& window,
                    std::function<void(const std::optional<QRectF>&)> ended = {});

    windowkit::WindowService& m_windows;
    /// Gone with the manager: a move that ends later finds it gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_maxGroups;
    QList<Layout> m_customLayouts;
    double m_zoneMargin;
    std::vector<SnapGroup> m_groups;
    windowkit::EventSuppression m_suppression;
    QHash<windowkit::WindowHandle, Expected> m_expectedFrames;
    struct RequestedState {
        bool minimized;
        SteadyClock::time_point at;
    };
    /// The manager's own last minimise or restore of a window, until the window manager is seen to carry it out.
    QHash<windowkit::WindowHandle, RequestedState> m_requestedStates;
    SteadyNow m_now;
    double m_graceInterval;
};

}  // namespace qv::snap
