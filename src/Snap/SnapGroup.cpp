#include "Snap/SnapGroup.h"

#include <algorithm>

namespace qv::snap {

bool SnapGroup::contains(const windowkit::WindowHandle& window) const
{
    return std::ranges::any_of(members, [&](const SnapMember& m) { return m.window == window; });
}

void SnapGroup::remove(const windowkit::WindowHandle& window)
{
    std::erase_if(members, [&](const SnapMember& m) { return m.window == window; });
}

void SnapGroup::add(const windowkit::WindowHandle& window, const Zone& zone)
{
    std::erase_if(members, [&](const SnapMember& m) { return m.window == window || m.zone == zone; });
    members.push_back({window, zone});
}

void SnapGroup::updateZones(const std::vector<Zone>& zones)
{
    if (members.empty() || zones.size() != members.size())
        return;
    for (size_t i = 0; i < members.size(); ++i)
        members[i].zone = zones[i];
}

}  // namespace qv::snap
