#pragma once

#include <optional>
#include <vector>

#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"

namespace qv::paint {

/// A block of lifted pixels and where it lies on the canvas (the rectangle may reach past the edges).
struct FloatingSelection {
    /// Row by row, rect.width × rect.height entries.
    std::vector<RGBA> pixels;
    PixelRect rect;
    /// The selection's transparent mode when it was lifted or pasted.
    bool isTransparent = false;

    /// Whether a floating pixel is left out when stamping (and when showing the selection): only when a
    /// transparent colour is given and all four channels equal it, with no tolerance.
    static bool isTransparentPixel(RGBA pixel, std::optional<RGBA> transparentColor)
    {
        return transparentColor && pixel == *transparentColor;
    }

    bool operator==(const FloatingSelection&) const = default;
};

}  // namespace qv::paint
