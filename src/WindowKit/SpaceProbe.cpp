#include "WindowKit/SpaceProbe.h"

#include <algorithm>

namespace qv::windowkit {

SpaceProbe::SpaceProbe(std::optional<PrivateAPI> privateAPI) : m_api(std::move(privateAPI)) {}

bool SpaceProbe::usesPrivateAPI() const
{
    return m_api.has_value();
}

QList<quint64> SpaceProbe::spaces(quint32 windowID) const
{
    return m_api ? m_api->spaces(windowID) : QList<quint64>{};
}

QSet<quint64> SpaceProbe::activeSpaces() const
{
    return m_api ? m_api->activeSpaces() : QSet<quint64>{};
}

SpaceMembership SpaceProbe::membership(quint32 windowID, const QSet<quint64>& activeSpaces,
                                       const std::function<PublicSignals()>& fallback) const
{
    if (m_api) {
        const QList<quint64> windowSpaces = m_api->spaces(windowID);
        if (windowSpaces.isEmpty())
            return SpaceMembership::none;
        const bool onActive = std::any_of(windowSpaces.cbegin(), windowSpaces.cend(),
                                          [&activeSpaces](quint64 space) { return activeSpaces.contains(space); });
        return onActive ? SpaceMembership::current : SpaceMembership::other;
    }
    const PublicSignals observed = fallback();
    if (observed.isOnscreen)
        return SpaceMembership::current;
    return observed.title.trimmed().isEmpty() ? SpaceMembership::none : SpaceMembership::other;
}

}  // namespace qv::windowkit
