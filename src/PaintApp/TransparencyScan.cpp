#include "PaintApp/TransparencyScan.h"

#include <algorithm>
#include <cstdint>

#include "ImageIO/PixelImage.h"

namespace qv::paintapp {

bool TransparencyScan::hasTransparency(const image::PixelImage& image)
{
    return hasTransparency(std::span<const std::uint8_t>(image.bytes()));
}

bool TransparencyScan::hasTransparency(std::span<const std::uint8_t> bytes)
{
    const std::size_t pixels = bytes.size() / 4;
    const std::uint8_t* data = bytes.data();
    // Blocks without a branch per pixel, so the compiler can vectorise; the first block with a gap ends it.
    constexpr std::size_t block = 4096;
    for (std::size_t start = 0; start < pixels; start += block) {
        const std::size_t end = std::min(pixels, start + block);
        std::uint8_t lowest = 255;
        for (std::size_t i = start; i < end; ++i)
            lowest = std::min(lowest, data[i * 4 + 3]);
        if (lowest < 255)
            return true;
    }
    return false;
}

}  // namespace qv::paintapp
