#pragma once

#include <optional>

#include <QPointF>

#include "Snap/PanelGuide.h"
#include "Snap/PanelProximityConfig.h"

namespace qv::snap {

/// Tracks whether the pointer heads for the layout panel's edge, judged over steps of at least
/// `directionStep`: smaller movements add up against the same reference point.
class PanelProximity final {
public:
    enum class Direction { unknown, approaching, leaving };

    Direction direction() const { return m_direction; }
    std::optional<QPointF> reference() const { return m_reference; }

    void track(const QPointF& point, const PanelGuide& guide, const PanelProximityConfig& config);
    /// Near the edge (within extent + open margin), or approaching within the approach zone.
    bool shouldOpen(const QPointF& point, const PanelGuide& guide, const PanelProximityConfig& config) const;
    /// Direction still unknown, near the edge (within extent + keep margin), or approaching within the zone.
    bool shouldKeep(const QPointF& point, const PanelGuide& guide, const PanelProximityConfig& config) const;
    /// Measures from `point` again, direction unknown.
    void restart(const QPointF& point);

    bool operator==(const PanelProximity& other) const;

private:
    bool approachingWithin(double distance, const PanelGuide& guide, const PanelProximityConfig& config) const;

    Direction m_direction = Direction::unknown;
    std::optional<QPointF> m_reference;
};

}  // namespace qv::snap
