#pragma once

#include <QHashFunctions>

#include "Snap/Zone.h"

namespace qv::snap {

/// Where a window dragged to the screen's edge snaps. The top edge fills the whole area and the bottom edge the
/// lower half; neither joins a snap group.
enum class EdgeTarget { left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };

/// The area the target fills, as fractions of the screen area.
Zone zone(EdgeTarget target);
/// Whether a window snapped there can take part in a snap group.
bool formsGroup(EdgeTarget target);

}  // namespace qv::snap
