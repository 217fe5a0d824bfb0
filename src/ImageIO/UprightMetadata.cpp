#include "ImageIO/UprightMetadata.h"

#include "ImageIO/Exiv2PluginLoading.h"
#include "ImageIO/HeifCodec.h"

// exiv2's side is in the plugin "libquorvelle-exiv2.so"; without it a file has no metadata to keep.
namespace qv::image {

namespace {

Exiv2FileKind kindOf(paint::ImageFormat format)
{
    if (format == paint::ImageFormat::tiff)
        return Exiv2FileKind::tiff;
    if (format == paint::ImageFormat::jpeg)
        return Exiv2FileKind::jpeg;
    return Exiv2FileKind::other;
}

}  // namespace

std::optional<UprightMetadata> UprightMetadata::read(const QByteArray& encoded, paint::ImageFormat format)
{
    if (format == paint::ImageFormat::bmp || encoded.isEmpty())
        return std::nullopt;
    const Exiv2PluginFunctions* plugin = detail::exiv2Plugin();
    if (!plugin)
        return std::nullopt;
    Exiv2Blocks blocks;
    if (format == paint::ImageFormat::heic) {
        const HeifCodec::MetadataBlocks heif = HeifCodec::metadataBlocks(encoded);
        if (!plugin->uprightOfBlocks(&heif.exif, &heif.xmp, &blocks))
            return std::nullopt;
    } else if (!plugin->uprightOfFile(&encoded, kindOf(format), &blocks)) {
        return std::nullopt;
    }
    UprightMetadata kept;
    kept.m_exif = std::move(blocks.exif);
    kept.m_xmp = std::move(blocks.xmp);
    kept.m_iptc = std::move(blocks.iptc);
    kept.m_comment = std::move(blocks.comment);
    return kept;
}

std::optional<QByteArray> UprightMetadata::embeddedIn(const QByteArray& encoded, paint::ImageFormat format) const
{
    if (format != paint::ImageFormat::png && format != paint::ImageFormat::jpeg && format != paint::ImageFormat::tiff)
        return std::nullopt;
    const Exiv2PluginFunctions* plugin = detail::exiv2Plugin();
    if (!plugin)
        return std::nullopt;
    const Exiv2Blocks blocks{m_exif, m_xmp, m_iptc, m_comment};
    QByteArray written;
    if (!plugin->embedUpright(&encoded, kindOf(format), &blocks, &written))
        return std::nullopt;
    return written;
}

}  // namespace qv::image
