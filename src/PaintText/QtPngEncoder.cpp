#include "PaintText/QtPngEncoder.h"

#include <limits>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace qv::painttext {

std::optional<QByteArray> QtPngEncoder::encodePng(qint64 width, qint64 height, std::span<const std::uint8_t> rgba) const
{
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4
        || height > std::numeric_limits<int>::max() || __int128(rgba.size()) != __int128(width) * height * 4)
        return std::nullopt;
    const QImage image(rgba.data(), int(width), int(height), qsizetype(width) * 4, QImage::Format_RGBA8888);
    if (image.isNull())
        return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return data;
}

}  // namespace qv::painttext
