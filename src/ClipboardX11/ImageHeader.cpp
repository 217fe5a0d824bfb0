#include "ClipboardX11/ImageHeader.h"

#include "ImageFormats/ImageHeader.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::clipboard {

std::optional<ImageSize> ImageHeader::pointSize(const QByteArray& bytes)
{
    const auto format = image::PaintImageIO::detectFormat(bytes);
    if (!format)
        return std::nullopt;
    const auto pixels = image::PaintImageIO::declaredSize(bytes, *format);
    if (!pixels || pixels->width <= 0 || pixels->height <= 0)
        return std::nullopt;
    constexpr double pointsPerInch = 72;
    const auto resolution = image::ImageHeader::resolution(*format, bytes);
    const double dpiX = double(resolution.horizontal.value_or(72));
    const double dpiY = double(resolution.vertical.value_or(72));
    return ImageSize{double(pixels->width) * pointsPerInch / dpiX, double(pixels->height) * pointsPerInch / dpiY};
}

}  // namespace qv::clipboard
