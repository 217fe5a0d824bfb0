#include "ExplorerImageIO/BlankImage.h"

#include <cstdint>
#include <vector>

#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PixelImage.h"
#include "PaintCore/ImageFormat.h"

namespace qv::explorer {

namespace {

// Qt's JPEG writer uses 75 when told nothing; the layer takes its quality as a fraction.
constexpr double kDefaultJpegQuality = 0.75;

}  // namespace

std::optional<QByteArray> blankImageData(NewImageFormat format)
{
    const auto paintFormat = enumFromRaw<paint::ImageFormat>(rawValue(format));
    if (!paintFormat)
        return std::nullopt;
    std::vector<std::uint8_t> pixels(std::size_t(kBlankImageWidth) * kBlankImageHeight * 4, 0xff);
    const auto image = image::PixelImage::make(kBlankImageWidth, kBlankImageHeight, std::move(pixels));
    if (!image)
        return std::nullopt;
    auto encoded = image::PaintImageIO::encode(*image, *paintFormat, kDefaultJpegQuality, std::nullopt);
    if (!encoded)
        return std::nullopt;
    return *encoded;
}

}  // namespace qv::explorer
