#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>

#include "Snap/EdgeTarget.h"

namespace qv::snap::EdgeSnap {

/// The edge target `point` selects on `screen` (y downwards) with a band of `band` points; all distances are
/// compared strictly, the top corners win over everything at the bottom, and a point outside the screen counts as
/// near the edges it lies beyond.
std::optional<EdgeTarget> target(const QPointF& point, const QRectF& screen, double band);

}  // namespace qv::snap::EdgeSnap
