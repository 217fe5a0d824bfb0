#include "Snap/GroupManager.h"

#include <cmath>

#include "QuorvelleCore/Foundation/Overloaded.h"
#include "WindowKit/Geometry.h"

namespace qv::snap {

using windowkit::WindowHandle;

namespace {

constexpr qreal kSelfCausedTolerance = 1.0;

// The manager's own window calls run with the suppression raised, so the events they cause are ignored.
class Suppressed {
public:
    explicit Suppressed(windowkit::EventSuppression& s) : m_s(s) { m_s.begin(); }
    ~Suppressed() { m_s.end(); }
    Suppressed(const Suppressed&) = delete;
    Suppressed& operator=(const Suppressed&) = delete;

private:
    windowkit::EventSuppression& m_s;
};

}  // namespace

std::optional<GroupEvent::Any> GroupEvent::from(const windowkit::WindowEvent& event)
{
    using E = windowkit::WindowEvent;
    return std::visit(overloaded{
                          [](const E::Destroyed& e) -> std::optional<Any> { return Closed{e.handle}; },
                          [](const E::Minimized& e) -> std::optional<Any> { return Minimized{e.handle}; },
                          [](const E::Deminimized& e) -> std::optional<Any> { return Deminimized{e.handle}; },
                          [](const E::Moved& e) -> std::optional<Any> { return MovedByUser{e.handle}; },
                          [](const E::Resized& e) -> std::optional<Any> { return ResizedByUser{e.handle}; },
                          [](const E::AppTerminated& e) -> std::optional<Any> { return AppTerminated{e.pid}; },
                          [](const auto&) -> std::optional<Any> { return std::nullopt; },
                      },
                      static_cast<const windowkit::windowevent::Variant&>(event));
}

bool frameMatches(const QRectF& a, const QRectF& b, qreal tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
           && std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

GroupManager::GroupManager(windowkit::WindowService& windows, int maxGroups, QList<Layout> customLayouts,
                           double zoneMargin, SteadyNow now, double graceInterval)
    : m_windows(windows), m_maxGroups(maxGroups), m_customLayouts(std::move(customLayouts)), m_zoneMargin(zoneMargin),
      m_now(std::move(now)), m_graceInterval(graceInterval)
{
}

std::optional<int> GroupManager::form(const QString& layout, const QRectF& screen,
                                      const std::vector<SnapMember>& members)
{
    if (members.size() < 2)
        return std::nullopt;
    std::vector<SnapGroup> copy = m_groups;
    for (const SnapMember& member : members) {
        const auto it = std::ranges::find_if(copy, [&](const SnapGroup& g) { return g.contains(member.window); });
        if (it == copy.end())
            continue;
        it->remove(member.window);
        if (it->members.size() < 2)
            copy.erase(it);
    }
    if (qsizetype(copy.size()) >= m_maxGroups)
        return std::nullopt;
    int id = 1;
    while (std::ranges::any_of(copy, [&](const SnapGroup& g) { return g.id == id; })) {
        if (id >= m_maxGroups)
            return std::nullopt;
        ++id;
    }
    copy.push_back(SnapGroup{id, layout, screen, members, false});
    m_groups = std::move(copy);
    return id;
}

std::optional<int> GroupManager::form(const QString& layout, const QRectF& screen, const QList<WindowHandle>& members)
{
    const QList<Zone> zones = zonesOf(layout);
    std::vector<SnapMember> pairs;
    for (qsizetype i = 0; i < members.size(); ++i)
        pairs.push_back({members[i], i < zones.size() ? zones[i] : Zone{0, 0, 1, 1}});
    return form(layout, screen, pairs);
}

void GroupManager::add(const WindowHandle& window, const Zone& zone, int groupID)
{
    if (!groupWithID(groupID))
        return;
    for (size_t i = m_groups.size(); i-- > 0;) {
        SnapGroup& g = m_groups[i];
        if (g.id == groupID || !g.contains(window))
            continue;
        g.remove(window);
        if (g.members.size() < 2)
            m_groups.erase(m_groups.begin() + qsizetype(i));
    }
    groupWithID(groupID)->add(window, zone);
}

void GroupManager::reshape(int groupID, const QString& layout, const QRectF& screen,
                           const std::vector<SnapMember>& members)
{
    if (!groupWithID(groupID))
        return;
    if (members.size() < 2) {
        std::erase_if(m_groups, [&](const SnapGroup& g) { return g.id == groupID; });
        return;
    }
    for (size_t i = m_groups.size(); i-- > 0;) {
        SnapGroup& g = m_groups[i];
        if (g.id == groupID)
            continue;
        for (const SnapMember& m : members)
            g.remove(m.window);
        if (g.members.size() < 2)
            m_groups.erase(m_groups.begin() + qsizetype(i));
    }
    SnapGroup* g = groupWithID(groupID);
    g->layoutID = layout;
    g->members = members;
    g->screen = screen;
}

GroupEffect::Any GroupManager::apply(const GroupEvent::Any& event, bool chained)
{
    if (m_suppression.isSuppressing())
        return GroupEffect::None{};
    return std::visit(overloaded{
                          [&](const GroupEvent::Closed& e) -> GroupEffect::Any {
                              const auto i = indexOfGroup(e.window);
                              if (!i)
                                  return GroupEffect::None{};
                              if (!chained) {
                                  m_groups[*i].remove(e.window);
                                  if (m_groups[*i].members.size() >= 2)
                                      return GroupEffect::None{};
                              }
                              m_groups.erase(m_groups.begin() + qsizetype(*i));
                              return GroupEffect::Dissolve{};
                          },
                          [&](const GroupEvent::AppTerminated& e) -> GroupEffect::Any {
                              const auto ofProcess = [&](const SnapMember& m) { return m.window.ownerPID == e.pid; };
                              const size_t before = m_groups.size();
                              if (chained) {
                                  std::erase_if(m_groups, [&](const SnapGroup& g) {
                                      return std::ranges::any_of(g.members, ofProcess);
                                  });
                              } else {
                                  for (size_t i = m_groups.size(); i-- > 0;) {
                                      SnapGroup& g = m_groups[i];
                                      if (!std::ranges::any_of(g.members, ofProcess))
                                          continue;
                                      std::erase_if(g.members, ofProcess);
                                      if (g.members.size() <= 1)
                                          m_groups.erase(m_groups.begin() + qsizetype(i));
                                  }
                              }
                              return m_groups.size() < before ? GroupEffect::Any{GroupEffect::Dissolve{}}
                                                              : GroupEffect::Any{GroupEffect::None{}};
                          },
                          [&](const GroupEvent::Minimized& e) -> GroupEffect::Any {
                              if (isOwnMinimizeChange(e.window, true))
                                  return GroupEffect::None{};
                              const auto i = indexOfGroup(e.window);
                              if (!i || m_groups[*i].isMinimized)
                                  return GroupEffect::None{};
                              m_groups[*i].isMinimized = true;
                              GroupEffect::MinimizeAll effect;
                              for (const SnapMember& m : m_groups[*i].members)
                                  if (!(m.window == e.window))
                                      effect.windows.append(m.window);
                              return effect;
                          },
                          [&](const GroupEvent::Deminimized& e) -> GroupEffect::Any {
                              if (isOwnMinimizeChange(e.window, false))
                                  return GroupEffect::None{};
                              const auto i = indexOfGroup(e.window);
                              if (!i || !m_groups[*i].isMinimized)
                                  return GroupEffect::None{};
                              m_groups[*i].isMinimized = false;
                              // The others come back through the effect; their reports are the manager's.
                              for (const SnapMember& m : m_groups[*i].members)
                                  if (!(m.window == e.window))
                                      noteRequestedState(m.window, false);
                              return GroupEffect::RestoreAll{m_groups[*i].members};
                          },
                          [&](const GroupEvent::MovedByUser& e) { return userMove(e.window); },
                          [&](const GroupEvent::ResizedByUser& e) { return userMove(e.window); },
                          [&](const GroupEvent::ScreensChanged& e) { return screensChanged(e.available); },
                      },
                      event);
}

GroupEffect::Any GroupManager::userMove(const WindowHandle& window)
{
    if (isSelfCaused(window))
        return GroupEffect::None{};
    const auto i = indexOfGroup(window);
    if (!i)
        return GroupEffect::None{};
    m_groups.erase(m_groups.begin() + qsizetype(*i));
    return GroupEffect::Dissolve{};
}

bool GroupManager::isSelfCaused(const WindowHandle& window)
{
    const auto it = m_expectedFrames.find(window);
    if (it == m_expectedFrames.end())
        return false;
    const double age = std::chrono::duration<double>(m_now() - it->at).count();
    // Written so that a NaN interval counts as expired.
    if (!(age <= m_graceInterval)) {
        m_expectedFrames.erase(it);
        return false;
    }
    if (it->underWay)
        return true;
    const auto current = m_windows.frame(window);
    if (!current || !frameMatches(*current, it->rect, kSelfCausedTolerance)) {
        m_expectedFrames.remove(window);
        return false;
    }
    return true;
}

// The window manager carries out a minimise or a restore in its own time, and the state is read later still: within
// the grace interval after the manager's own request, a report of that state is the request arriving, and a report of
// the opposite state was read before the window manager got to it. Neither is the user's; taken for the user's, a
// minimise read late would minimise the group again just after it was restored.
bool GroupManager::isOwnMinimizeChange(const WindowHandle& window, bool minimized)
{
    const auto it = m_requestedStates.find(window);
    if (it == m_requestedStates.end())
        return false;
    const double age = std::chrono::duration<double>(m_now() - it->at).count();
    if (!(age <= m_graceInterval)) {
        m_requestedStates.erase(it);
        return false;
    }
    if (it->minimized == minimized)
        m_requestedStates.erase(it);
    return true;
}

void GroupManager::noteRequestedState(const WindowHandle& window, bool minimized)
{
    m_requestedStates.insert(window, {minimized, m_now()});
}

GroupEffect::Any GroupManager::screensChanged(const QList<QRectF>& available)
{
    if (m_groups.empty())
        return GroupEffect::None{};
    std::vector<SnapMember> restoreList;
    bool removed = false;
    for (size_t i = m_groups.size(); i-- > 0;) {
        SnapGroup& g = m_groups[i];
        std::optional<QRectF> best;
        double bestArea = 0;
        for (const QRectF& screen : available) {
            const auto overlap = windowkit::geometry::intersection(screen, g.screen);
            const double area = overlap ? overlap->width() * overlap->height() : 0;
            if (area > bestArea) {
                bestArea = area;
                best = screen;
            }
        }
        if (!best) {
            m_groups.erase(m_groups.begin() + qsizetype(i));
            removed = true;
            continue;
        }
        if (*best == g.screen)
            continue;
        g.screen = *best;
        if (!g.isMinimized)
            restoreList.insert(restoreList.end(), g.members.begin(), g.members.end());
    }
    if (!restoreList.empty())
        return GroupEffect::RestoreAll{std::move(restoreList)};
    return removed ? GroupEffect::Any{GroupEffect::Dissolve{}} : GroupEffect::Any{GroupEffect::None{}};
}

void GroupManager::perform(const GroupEffect::Any& effect)
{
    if (const auto* minimize = std::get_if<GroupEffect::MinimizeAll>(&effect)) {
        Suppressed s(m_suppression);
        for (const WindowHandle& w : minimize->windows) {
            noteRequestedState(w, true);
            m_windows.minimize(w);
        }
    } else if (const auto* restoreAll = std::get_if<GroupEffect::RestoreAll>(&effect)) {
        Suppressed s(m_suppression);
        for (const SnapMember& m : restoreAll->members) {
            const auto i = indexOfGroup(m.window);
            if (!i)
                continue;
            m_windows.deminimize(m.window);
            applyFrame(m.zone.rect(m_groups[*i].screen, m_zoneMargin), m.window);
        }
    }
}

void GroupManager::restore(int id)
{
    SnapGroup* g = groupWithID(id);
    if (!g)
        return;
    {
        Suppressed s(m_suppression);
        for (const SnapMember& m : g->members) {
            // A standing group's windows are not minimised: no report of theirs is awaited.
            if (g->isMinimized)
                noteRequestedState(m.window, false);
            m_windows.deminimize(m.window);
            m_windows.raise(m.window);
            applyFrame(m.zone.rect(g->screen, m_zoneMargin), m.window);
        }
    }
    g->isMinimized = false;
}

std::vector<GroupManager::FrameApplication>
GroupManager::updateZones(int groupID, const std::vector<Zone>& zones,
                          std::function<void(const std::vector<FrameApplication>&)> ended)
{
    SnapGroup* g = groupWithID(groupID);
    if (!g || zones.size() != g->members.size())
        return {};
    g->updateZones(zones);
    struct Progress {
        std::vector<FrameApplication> applications;
        size_t open = 0;
        std::function<void(const std::vector<FrameApplication>&)> ended;
    };
    auto progress = std::make_shared<Progress>();
    progress->ended = std::move(ended);
    for (const SnapMember& m : g->members)
        progress->applications.push_back({m.window, m.zone.rect(g->screen, m_zoneMargin), QRectF()});
    progress->open = progress->applications.size();
    {
        Suppressed s(m_suppression);
        for (size_t i = 0; i < progress->applications.size(); ++i) {
            const FrameApplication& a = progress->applications[i];
            applyFrame(a.requested, a.window, [progress, i](const std::optional<QRectF>& applied) {
                progress->applications[i].applied = applied.value_or(QRectF());
                if (--progress->open == 0 && progress->ended)
                    progress->ended(progress->applications);
            });
        }
    }
    return progress->applications;
}

void GroupManager::noteAppliedFrame(const QRectF& frame, const WindowHandle& window)
{
    m_expectedFrames.insert(window, {frame, m_now()});
}

QList<windowkit::WindowGroupSnapshot> GroupManager::groupSnapshots() const
{
    QList<windowkit::WindowGroupSnapshot> result;
    for (const SnapGroup& g : m_groups) {
        windowkit::WindowGroupSnapshot snapshot;
        snapshot.id = g.id;
        snapshot.layoutID = g.layoutID;
        snapshot.screen = g.screen;
        for (const SnapMember& m : g.members)
            if (m.window.id)
                snapshot.windowIDs.append(*m.window.id);
        result.append(snapshot);
    }
    return result;
}

QList<Zone> GroupManager::zonesOf(const QString& layout) const
{
    for (const auto* catalog : {&Layout::factoryCatalog(), &m_customLayouts})
        for (const Layout& l : *catalog)
            if (l.id == layout)
                return l.zones;
    return {};
}

SnapGroup* GroupManager::groupWithID(int id)
{
    const auto it = std::ranges::find(m_groups, id, &SnapGroup::id);
    return it == m_groups.end() ? nullptr : &*it;
}

std::optional<size_t> GroupManager::indexOfGroup(const WindowHandle& window) const
{
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].contains(window))
            return i;
    return std::nullopt;
}

// A refused frame change leaves no expectation: the window's next move is then the user's.
void GroupManager::applyFrame(const QRectF& frame, const WindowHandle& window,
                              std::function<void(const std::optional<QRectF>&)> ended)
{
    m_expectedFrames.insert(window, {frame, m_now(), true});
    m_windows.requestFrame(frame, window,
                           [this, alive = std::weak_ptr<bool>(m_alive), window,
                            ended = std::move(ended)](const std::optional<QRectF>& applied) {
                               if (!alive.lock())
                                   return;
                               if (applied)
                                   m_expectedFrames.insert(window, {*applied, m_now()});
                               else
                                   m_expectedFrames.remove(window);
                               if (ended)
                                   ended(applied);
                           });
}

}  // namespace qv::snap
