#include "Snap/TitleBarClassifier.h"

#include <algorithm>

#include "WindowKit/Geometry.h"

namespace qv::snap {

const std::array<QString, 4>& TitleBarClassifier::acceptedRoles()
{
    static const std::array<QString, 4> roles{QStringLiteral("AXWindow"), QStringLiteral("AXToolbar"),
                                              QStringLiteral("AXGroup"), QStringLiteral("AXStaticText")};
    return roles;
}

bool TitleBarClassifier::accepts(const std::optional<QString>& role, const std::optional<QRectF>& windowFrame,
                                 const QPointF& point)
{
    if (!role || std::ranges::find(acceptedRoles(), *role) == acceptedRoles().end())
        return false;
    if (!windowFrame || !windowkit::geometry::containsPoint(*windowFrame, point))
        return false;
    return point.y() - windowFrame->normalized().top() <= band;
}

}  // namespace qv::snap
