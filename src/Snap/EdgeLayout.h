#pragma once

#include <optional>
#include <span>

#include "Snap/Layout.h"

/// Which built-in layout the edge-snapped windows of a screen make up. The candidates are "half-h", "quadrants",
/// "half-left-two-right" and "half-right-two-left" of the catalogue, in that order, chosen once.
namespace qv::snap::EdgeLayout {

/// The first candidate holding every zone given (compared exactly), the first candidate for none, else nothing.
std::optional<Layout> layout(std::span<const Zone> zones);
/// Whether the layout carries a candidate's identifier; nothing else is compared.
bool isEdgeLayout(const Layout& layout);

}  // namespace qv::snap::EdgeLayout
