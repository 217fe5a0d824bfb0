#pragma once

#include <QRectF>
#include <QSizeF>

#include "Snap/PanelPosition.h"
#include "Snap/PanelSize.h"

/// Where the layout panel sits on a screen.
namespace qv::snap::PanelPlacement {

/// The gap between the panel and the screen edge it hugs.
inline constexpr double margin = 12;

/// Distance from the screen edge to the panel's far side: 84 × scale + `margin`.
double extent(PanelSize size);

/// The panel frame for a strip of `size` on a screen's visible frame, both in bottom-left (window-system)
/// coordinates: centred horizontally, `margin` from the bottom or the top edge. The panels convert at their
/// boundary.
QRectF frame(const QSizeF& size, const QRectF& screen, PanelPosition position);

}  // namespace qv::snap::PanelPlacement
