#include "Snap/PanelGuide.h"

#include <algorithm>

#include "WindowKit/Geometry.h"

namespace qv::snap {

double PanelGuide::distance(const QPointF& point) const
{
    const QRectF s = screen.normalized();
    const double raw = position == PanelPosition::top ? point.y() - s.top() : s.bottom() - point.y();
    return std::max(raw, 0.0);
}

double PanelGuide::towardEdge(const QPointF& movement) const
{
    return position == PanelPosition::bottom ? movement.y() : -movement.y();
}

bool PanelGuide::operator==(const PanelGuide& other) const
{
    return position == other.position && windowkit::geometry::sameRect(screen, other.screen) && extent == other.extent;
}

}  // namespace qv::snap
