#include "ImageIO/PixelImage.h"

#include <limits>

#include "PaintCore/Canvas.h"

namespace qv::image {

std::optional<PixelImage> PixelImage::make(qint64 width, qint64 height, std::vector<std::uint8_t> bytes)
{
    return adopt(width, height, paint::PixelBuffer(std::move(bytes)));
}

std::optional<PixelImage> PixelImage::adopt(qint64 width, qint64 height, paint::PixelBuffer bytes)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    if (width > kMax / height || width * height > kMax / 4)
        return std::nullopt;
    if (qint64(bytes.size()) != width * height * 4)
        return std::nullopt;
    return PixelImage(width, height, std::move(bytes));
}

PixelImage PixelImage::snapshot(const paint::Canvas& canvas)
{
    return PixelImage(canvas.width(), canvas.height(), paint::PixelBuffer(canvas.pixelBytes()));
}

paint::Canvas PixelImage::makeCanvas() const
{
    auto canvas = paint::Canvas::fromBuffer(m_width, m_height, m_bytes);
    return canvas ? std::move(*canvas) : paint::Canvas(m_width, m_height, paint::RGBA::clear);
}

paint::Canvas PixelImage::takeCanvas() &&
{
    auto canvas = paint::Canvas::fromBuffer(m_width, m_height, std::move(m_bytes));
    return canvas ? std::move(*canvas) : paint::Canvas(m_width, m_height, paint::RGBA::clear);
}

}  // namespace qv::image
