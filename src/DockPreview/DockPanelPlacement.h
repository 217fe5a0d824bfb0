#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>

#include "WindowKit/DockReader.h"

namespace qv::dockpreview {

/// Where the preview panel goes beside its Dock icon. Pure; every rectangle in the bottom-up space of the Dock
/// reader (minY is the bottom edge).
namespace DockPanelPlacement {

/// Space between the hovered icon's label and the panel.
inline constexpr double panelGap = 8;
/// Largest share of the Dock screen's height the panel may take.
inline constexpr double maxHeightFraction = 0.6;

/// The room a hovered icon and its name label take beyond a Dock list `listThickness` thick, with icons
/// magnified to `magnifiedIconSize` (none: no magnification). Never negative.
double labelClearance(double listThickness, std::optional<double> magnifiedIconSize);

/// The label clearance across the Dock's thickness (its height at the bottom, else its width) plus `panelGap`.
double gap(const windowkit::DockSnapshot& snapshot, std::optional<double> magnifiedIconSize);

/// `maxHeightFraction` of the Dock screen's height.
double maxPanelHeight(const windowkit::DockSnapshot& snapshot);

/// The panel's frame: centred on the icon across the Dock, `gap` away from the Dock on the side of the screen's
/// centre, at most `maxHeight` tall (the width is kept), then pushed into the Dock's screen and below its usable
/// top. The upper bounds go first, so a panel larger than the screen is pinned to its left or bottom edge.
QRectF frame(const windowkit::DockIcon& icon, QSizeF panelSize, const windowkit::DockSnapshot& snapshot, double gap,
             double maxHeight);

}  // namespace DockPanelPlacement

}  // namespace qv::dockpreview
