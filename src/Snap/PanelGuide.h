#pragma once

#include <QPointF>
#include <QRectF>

#include "Snap/PanelPosition.h"

namespace qv::snap {

/// The layout panel as the pointer logic sees it: the edge it hugs, the screen's visible frame (top-left
/// coordinates, y downwards) and its extent from `PanelPlacement::extent`.
struct PanelGuide {
    PanelPosition position = PanelPosition::top;
    QRectF screen;
    double extent = 0;

    /// How far `point` is from the panel's edge of the screen; a point beyond that edge is at 0.
    double distance(const QPointF& point) const;
    /// The part of a movement that heads toward the panel's edge.
    double towardEdge(const QPointF& movement) const;

    bool operator==(const PanelGuide& other) const;
};

}  // namespace qv::snap
