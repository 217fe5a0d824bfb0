#pragma once

#include <cstdint>
#include <span>

#include <QtGlobal>

namespace qv::image {
class PixelImage;
}

namespace qv::paintapp {

/// Whether an image has a pixel that is not fully opaque, as a save into a format without alpha must know.
struct TransparencyScan {
    /// Above this many pixels the scan leaves the window's thread.
    static constexpr qint64 offThreadPixelCount = 4'000'000;
    /// Every pixel's alpha, stopping at the first below 255.
    static bool hasTransparency(const image::PixelImage& image);
    /// The same over r, g, b, a bytes; a trailing partial pixel is ignored.
    static bool hasTransparency(std::span<const std::uint8_t> rgba);
};

}  // namespace qv::paintapp
