#include "ImageIO/UprightMetadata.h"

#include <set>
#include <string>

#include <exiv2/exiv2.hpp>

#include "ImageIO/Exiv2Bytes.h"
#include "ImageIO/HeifCodec.h"
#include "ImageIO/ImageMetadata.h"

namespace qv::image {

namespace {

const char* const kDroppedExif[] = {"Exif.Image.Orientation", "Exif.Photo.PixelXDimension",
                                    "Exif.Photo.PixelYDimension"};
const char* const kDroppedXmp[] = {"Xmp.tiff.Orientation", "Xmp.tiff.ImageWidth", "Xmp.tiff.ImageLength",
                                   "Xmp.exif.PixelXDimension", "Xmp.exif.PixelYDimension"};

// A TIFF's first directory also lays out its pixels; those entries belong to the file written, not to the
// picture, and are never carried over.
bool isTiffLayoutTag(uint16_t tag)
{
    static const std::set<uint16_t> tags{
        0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109, 0x010a, 0x0111, 0x0115,
        0x0116, 0x0117, 0x0118, 0x0119, 0x011c, 0x0120, 0x0121, 0x0122, 0x0123, 0x0124, 0x0125, 0x013d, 0x0140,
        0x0142, 0x0143, 0x0144, 0x0145, 0x014a, 0x0152, 0x0153, 0x0154, 0x0155, 0x015b, 0x0200, 0x0201, 0x0202,
        0x0203, 0x0205, 0x0206, 0x0207, 0x0208, 0x0209, 0x0211, 0x0212, 0x0213, 0x0214, 0x8773};
    return tags.contains(tag);
}

QByteArray fromBlob(const Exiv2::byte* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void dropExif(Exiv2::ExifData& exif, bool tiffLayout)
{
    for (const char* key : kDroppedExif) {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        if (found != exif.end())
            exif.erase(found);
    }
    if (!tiffLayout)
        return;
    for (auto it = exif.begin(); it != exif.end();) {
        if (it->groupName() == "Image" && isTiffLayoutTag(it->tag()))
            it = exif.erase(it);
        else
            ++it;
    }
}

void dropXmp(Exiv2::XmpData& xmp)
{
    for (const char* key : kDroppedXmp) {
        const auto found = xmp.findKey(Exiv2::XmpKey(key));
        if (found != xmp.end())
            xmp.erase(found);
    }
}

}  // namespace

std::optional<UprightMetadata> UprightMetadata::read(const QByteArray& encoded, paint::ImageFormat format)
{
    if (format == paint::ImageFormat::bmp || encoded.isEmpty())
        return std::nullopt;
    ImageMetadata::initialiseExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::XmpData xmp;
        Exiv2::IptcData iptc;
        std::string comment;
        if (format == paint::ImageFormat::heic) {
            const HeifCodec::MetadataBlocks blocks = HeifCodec::metadataBlocks(encoded);
            if (!blocks.exif.isEmpty())
                Exiv2::ExifParser::decode(exif, exivBytes(blocks.exif), uint32_t(blocks.exif.size()));
            if (!blocks.xmp.isEmpty() && Exiv2::XmpParser::decode(xmp, blocks.xmp.toStdString()) != 0)
                xmp.clear();
        } else {
            auto image = Exiv2::ImageFactory::open(exivBytes(encoded), long(encoded.size()));
            if (!image.get())
                return std::nullopt;
            image->readMetadata();
            exif = image->exifData();
            xmp = image->xmpData();
            iptc = image->iptcData();
            comment = image->comment();
        }
        dropExif(exif, format == paint::ImageFormat::tiff);
        dropXmp(xmp);

        UprightMetadata kept;
        if (!exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
            kept.m_exif = fromBlob(blob.data(), blob.size());
        }
        if (!xmp.empty()) {
            std::string packet;
            if (Exiv2::XmpParser::encode(packet, xmp) == 0)
                kept.m_xmp = QByteArray::fromStdString(packet);
        }
        if (!iptc.empty()) {
            Exiv2::DataBuf block = Exiv2::IptcParser::encode(iptc);
            kept.m_iptc = fromBlob(block.pData_, size_t(block.size_));
        }
        kept.m_comment = QByteArray::fromStdString(comment);
        if (kept.m_exif.isEmpty() && kept.m_xmp.isEmpty() && kept.m_iptc.isEmpty() && kept.m_comment.isEmpty())
            return std::nullopt;
        return kept;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QByteArray> UprightMetadata::embeddedIn(const QByteArray& encoded, paint::ImageFormat format) const
{
    if (format != paint::ImageFormat::png && format != paint::ImageFormat::jpeg && format != paint::ImageFormat::tiff)
        return std::nullopt;
    ImageMetadata::initialiseExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(exivBytes(encoded), long(encoded.size()));
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        if (!m_exif.isEmpty()) {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, exivBytes(m_exif), uint32_t(m_exif.size()));
            if (format == paint::ImageFormat::tiff) {
                // The new file's own layout stays; the rest comes from the old one.
                Exiv2::ExifData merged = image->exifData();
                for (const auto& datum : exif)
                    if (!(datum.groupName() == "Image" && isTiffLayoutTag(datum.tag())))
                        merged[datum.key()] = datum.value();
                exif = merged;
            }
            image->setExifData(exif);
        }
        if (!m_xmp.isEmpty()) {
            Exiv2::XmpData xmp;
            if (Exiv2::XmpParser::decode(xmp, m_xmp.toStdString()) != 0)
                return std::nullopt;
            image->setXmpData(xmp);
        }
        if (!m_iptc.isEmpty()) {
            Exiv2::IptcData iptc;
            if (Exiv2::IptcParser::decode(iptc, exivBytes(m_iptc), uint32_t(m_iptc.size())) != 0)
                return std::nullopt;
            image->setIptcData(iptc);
        }
        if (!m_comment.isEmpty() && format == paint::ImageFormat::jpeg)
            image->setComment(m_comment.toStdString());
        return writtenBytes(*image);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace qv::image
