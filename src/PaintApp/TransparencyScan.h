#pragma once

#include <QtGlobal>

namespace qv::image {
class PixelImage;
}

namespace qv::paintapp {

/// Whether an image has a pixel that is not fully opaque, as a save into a format without alpha must know.
struct TransparencyScan {
    /// Canvases over this many pixels are scanned off the GUI thread.
    static constexpr qint64 offThreadPixelCount = 4'000'000;

    /// Every pixel's alpha, stopping at the first below 255.
    static bool hasTransparency(const image::PixelImage& image);
};

}  // namespace qv::paintapp
