#include "Snap/SnapForming.h"

#include <algorithm>

#include <QSet>

#include "Snap/EdgeLayout.h"
#include "Snap/GroupManager.h"
#include "WindowKit/Geometry.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"

namespace qv::snap {

using windowkit::WindowHandle;

namespace {

std::optional<qsizetype> indexIn(const Layout& layout, const Zone& zone)
{
    const qsizetype index = layout.zones.indexOf(zone);
    return index >= 0 ? std::optional(index) : std::nullopt;
}

bool managerHas(GroupManager* manager, std::optional<int> id)
{
    if (!manager || !id)
        return false;
    const auto& groups = manager->groups();
    return std::any_of(groups.begin(), groups.end(), [&](const SnapGroup& g) { return g.id == *id; });
}

}  // namespace

SnapForming::SnapForming(windowkit::WindowService& windows, windowkit::WindowRegistry& registry)
    : m_windows(windows), m_registry(registry)
{
}

bool SnapForming::sameScreen(const QRectF& a, const QRectF& b)
{
    return windowkit::geometry::intersection(a, b).has_value();
}

QList<SnapForming::Member> SnapForming::standingMembers(GroupManager* manager, const Group& group)
{
    // Every member of a standing snap group counts.
    if (managerHas(manager, group.groupID))
        return group.members;
    m_registry.reseedIfNeeded();
    QSet<WindowHandle> away;
    for (const auto& window : m_registry.windowsByRecentUse())
        if (!window.isOnCurrentSpace)
            away.insert(window.handle);
    QList<Member> kept;
    for (const Member& member : group.members) {
        if (away.contains(member.handle))
            continue;
        if (!member.frame) {
            kept.append(member);
            continue;
        }
        const auto current = m_windows.frame(member.handle);
        if (!current)
            continue;
        if (windowkit::geometry::intersectionOverUnion(*current, *member.frame) >= 0.8)
            kept.append(member);
    }
    return kept;
}

QList<SnapForming::Member> SnapForming::remaining(GroupManager* manager, const Group& group, const WindowHandle& window,
                                                  const Zone& zone)
{
    QList<Member> rest;
    for (const Member& member : standingMembers(manager, group))
        if (member.handle != window && !member.zone.overlaps(zone))
            rest.append(member);
    return rest;
}

void SnapForming::update(GroupManager* manager, bool groupActionsEnabled, const WindowHandle& window, const Zone& zone,
                         const Layout& layout, const QRectF& screen, const std::optional<QRectF>& appliedFrame,
                         bool fromEdge)
{
    // 1. Keep the forming group or start anew.
    bool keep = false;
    if (m_forming && sameScreen(m_forming->screen, screen)) {
        if (m_forming->layout.id == layout.id) {
            keep = true;
        } else if (fromEdge) {
            const QList<Member> rest = remaining(manager, *m_forming, window, zone);
            keep = std::all_of(rest.begin(), rest.end(), [&](const Member& m) { return indexIn(layout, m.zone); });
        }
    }
    if (!keep)
        m_forming = Group{layout, screen, {}, std::nullopt};
    const Group previous = *m_forming;

    // 2. The members after this snap.
    const bool layoutChanged = previous.layout.id != layout.id;
    const QList<Member> rest = remaining(manager, previous, window, zone);
    bool dropped = false;
    for (const Member& member : previous.members) {
        if (member.handle != window && !rest.contains(member)) {
            dropped = true;
            break;
        }
    }
    QList<Member> members = rest;
    members.append(Member{window, zone, appliedFrame});
    Group next{layout, screen, members, previous.groupID};

    // 3. Without a manager only the record is kept.
    if (!manager) {
        m_forming = std::move(next);
        return;
    }

    // 4. An edge snap takes the window out of another standing group, dissolving it, when group actions are on.
    if (fromEdge && groupActionsEnabled) {
        for (const SnapGroup& group : manager->groups()) {
            const bool holds = std::any_of(group.members.begin(), group.members.end(),
                                           [&](const SnapMember& m) { return m.window == window; });
            if (!holds)
                continue;
            if (!previous.groupID || group.id != *previous.groupID)
                (void)manager->apply(GroupEvent::Closed{window}, true);
            break;
        }
    }

    // 5. Members in the layout's zone order; zones outside it last, in their order.
    QList<Member> sorted = members;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Member& a, const Member& b) {
        const auto ia = indexIn(layout, a.zone);
        const auto ib = indexIn(layout, b.zone);
        if (!ia || !ib)
            return ia.has_value() && !ib.has_value();
        return *ia < *ib;
    });
    std::vector<SnapMember> pairs;
    for (const Member& member : std::as_const(sorted))
        pairs.push_back(SnapMember{member.handle, member.zone});

    // 6. Form, extend or reshape.
    const std::optional<int> existing = managerHas(manager, previous.groupID) ? previous.groupID : std::nullopt;
    if (existing && fromEdge && (layoutChanged || dropped)) {
        manager->reshape(*existing, layout.id, screen, pairs);
    } else if (members.size() >= 2) {
        if (existing)
            manager->add(window, zone, *existing);
        else
            next.groupID = manager->form(layout.id, screen, pairs);
    }
    m_forming = std::move(next);
}

std::optional<Layout> SnapForming::edgeLayout(GroupManager* manager, const WindowHandle& window, const Zone& zone,
                                              const QRectF& screen)
{
    if (m_forming && sameScreen(m_forming->screen, screen)) {
        if (indexIn(m_forming->layout, zone) && !EdgeLayout::isEdgeLayout(m_forming->layout))
            return m_forming->layout;
        QList<Zone> zones;
        for (const Member& member : remaining(manager, *m_forming, window, zone))
            zones.append(member.zone);
        zones.append(zone);
        if (auto found = EdgeLayout::layout(std::span<const Zone>(zones.constData(), size_t(zones.size()))))
            return found;
    }
    const Zone only[] = {zone};
    return EdgeLayout::layout(only);
}

void SnapForming::forget(const std::function<bool(const WindowHandle&)>& matches)
{
    if (!m_forming)
        return;
    const qsizetype removed = m_forming->members.removeIf([&](const Member& m) { return matches(m.handle); });
    if (removed > 0 && m_forming->members.isEmpty())
        m_forming.reset();
}

void SnapForming::forget(const WindowHandle& window)
{
    forget([&window](const WindowHandle& handle) { return handle == window; });
}

}  // namespace qv::snap
