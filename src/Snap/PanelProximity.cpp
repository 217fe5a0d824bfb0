#include "Snap/PanelProximity.h"

#include <cmath>

namespace qv::snap {

void PanelProximity::track(const QPointF& point, const PanelGuide& guide, const PanelProximityConfig& config)
{
    if (!m_reference) {
        m_reference = point;
        return;
    }
    const QPointF movement = point - *m_reference;
    const double d = std::hypot(movement.x(), movement.y());
    if (d < config.directionStep)
        return;
    m_direction = d * config.directionRatio <= guide.towardEdge(movement) ? Direction::approaching : Direction::leaving;
    m_reference = point;
}

bool PanelProximity::approachingWithin(double distance, const PanelGuide& guide,
                                       const PanelProximityConfig& config) const
{
    return m_direction == Direction::approaching
           && distance <= guide.screen.normalized().height() * config.approachZone;
}

bool PanelProximity::shouldOpen(const QPointF& point, const PanelGuide& guide, const PanelProximityConfig& config) const
{
    const double distance = guide.distance(point);
    return distance <= guide.extent + config.openMargin || approachingWithin(distance, guide, config);
}

bool PanelProximity::shouldKeep(const QPointF& point, const PanelGuide& guide, const PanelProximityConfig& config) const
{
    if (m_direction == Direction::unknown)
        return true;
    const double distance = guide.distance(point);
    return distance <= guide.extent + config.keepMargin || approachingWithin(distance, guide, config);
}

void PanelProximity::restart(const QPointF& point)
{
    m_reference = point;
    m_direction = Direction::unknown;
}

bool PanelProximity::operator==(const PanelProximity& other) const
{
    if (m_direction != other.m_direction || m_reference.has_value() != other.m_reference.has_value())
        return false;
    return !m_reference || (m_reference->x() == other.m_reference->x() && m_reference->y() == other.m_reference->y());
}

}  // namespace qv::snap
