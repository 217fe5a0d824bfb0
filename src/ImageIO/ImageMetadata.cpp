#include "ImageIO/ImageMetadata.h"

#include "ImageIO/Exiv2PluginLoading.h"
#include "ImageIO/HeifCodec.h"

// exiv2 lives in the plugin "libquorvelle-exiv2.so", opened at the first metadata call: without it every file reads
// as one without metadata and nothing is embedded, and the pixels still decode.
namespace qv::image {

namespace {

Exiv2Overrides plainOverrides(const ImageMetadata::Overrides& overrides)
{
    return Exiv2Overrides{overrides.orientation, overrides.pixelXDimension, overrides.pixelYDimension};
}

}  // namespace

std::optional<ImageMetadata> ImageMetadata::fromBlocks(const QByteArray& xmpPacket, const QByteArray& exif,
                                                       const QByteArray& iptc)
{
    const Exiv2PluginFunctions* plugin = detail::exiv2Plugin();
    QByteArray packet;
    if (!plugin || !plugin->keptOfBlocks(&xmpPacket, &exif, &iptc, &packet))
        return std::nullopt;
    return ImageMetadata{std::move(packet)};
}

std::optional<ImageMetadata> ImageMetadata::read(const QByteArray& encoded, paint::ImageFormat format)
{
    if (format == paint::ImageFormat::heic) {
        const HeifCodec::MetadataBlocks blocks = HeifCodec::metadataBlocks(encoded);
        return fromBlocks(blocks.xmp, blocks.exif);
    }
    if (format == paint::ImageFormat::bmp || encoded.isEmpty())
        return std::nullopt;
    const Exiv2PluginFunctions* plugin = detail::exiv2Plugin();
    QByteArray packet;
    if (!plugin || !plugin->keptOfFile(&encoded, &packet))
        return std::nullopt;
    return ImageMetadata{std::move(packet)};
}

// Opening the plugin sets exiv2 up for the process.
void ImageMetadata::initialiseExiv2()
{
    detail::exiv2Plugin();
}

quint16 ImageMetadata::orientation(const QByteArray& encoded, paint::ImageFormat format)
{
    if (format == paint::ImageFormat::bmp || encoded.isEmpty())
        return 1;
    const Exiv2PluginFunctions* plugin = detail::exiv2Plugin();
    if (!plugin)
        return 1;
    int value = 1;
    if (format == paint::ImageFormat::heic) {
        const QByteArray block = HeifCodec::metadataBlocks(encoded).exif;
        if (block.isEmpty())
            return 1;
        value = plugin->orientationOfExif(&block);
    } else {
        value = plugin->orientationOfFile(&encoded);
    }
    return value >= 1 && value <= 8 ? quint16(value) : quint16(1);
}

ImageMetadata::Overrides ImageMetadata::overrides(qint64 width, qint64 height)
{
    return Overrides{1, width, height, false};
}

bool ImageMetadata::isReadablePacket(const QByteArray& xmp)
{
    const Exiv2PluginFunctions* plugin = detail::exiv2Plugin();
    return plugin && !xmp.isEmpty() && plugin->isReadablePacket(&xmp);
}

std::optional<QByteArray> ImageMetadata::embedded(const QByteArray& encoded, paint::ImageFormat format,
                                                  const ImageMetadata& metadata, const Overrides& overrides)
{
    if (format != paint::ImageFormat::png && format != paint::ImageFormat::jpeg && format != paint::ImageFormat::tiff)
        return std::nullopt;
    const Exiv2PluginFunctions* plugin = detail::exiv2Plugin();
    if (!plugin)
        return std::nullopt;
    const Exiv2Overrides plain = plainOverrides(overrides);
    QByteArray written;
    if (!plugin->embedKept(&encoded, &metadata.xmp, &plain, &written))
        return std::nullopt;
    return written;
}

QByteArray ImageMetadata::exifBlock(const Overrides& overrides)
{
    const Exiv2PluginFunctions* plugin = detail::exiv2Plugin();
    const Exiv2Overrides plain = plainOverrides(overrides);
    QByteArray block;
    if (!plugin || !plugin->exifBlock(&plain, &block))
        return {};
    return block;
}

}  // namespace qv::image
