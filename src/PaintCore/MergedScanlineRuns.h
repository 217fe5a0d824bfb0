#pragma once

#include <span>
#include <vector>

#include "PaintCore/PixelRect.h"

namespace qv::paint {

/// Disjoint one-row runs covering exactly the pixels of the given rectangles (empty ones ignored): rows top to
/// bottom, runs left to right, touching runs joined. A painter that must touch each pixel once feeds these.
std::vector<PixelRect> mergedScanlineRuns(std::span<const PixelRect> rects);

}  // namespace qv::paint
