#include "ImageIO/ImageMetadata.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "ImageIO/Exiv2Bytes.h"
#include "ImageIO/HeifCodec.h"

namespace qv::image {

namespace {

const std::string kTiffNs = "http://ns.adobe.com/tiff/1.0/";
const std::string kExifNs = "http://ns.adobe.com/exif/1.0/";
const std::string kPhotoshopNs = "http://ns.adobe.com/photoshop/1.0/";
const std::string kCameraRawNs = "http://ns.adobe.com/camera-raw-settings/1.0/";

const std::set<std::string>& droppedTIFF()
{
    static const std::set<std::string> names{"Orientation",
                                             "ImageWidth",
                                             "ImageLength",
                                             "BitsPerSample",
                                             "Compression",
                                             "PhotometricInterpretation",
                                             "SamplesPerPixel",
                                             "PlanarConfiguration",
                                             "YCbCrSubSampling",
                                             "YCbCrPositioning",
                                             "YCbCrCoefficients",
                                             "ReferenceBlackWhite",
                                             "TileWidth",
                                             "TileLength",
                                             "TransferFunction",
                                             "WhitePoint",
                                             "PrimaryChromaticities",
                                             "NativeDigest"};
    return names;
}

const std::set<std::string>& droppedExif()
{
    static const std::set<std::string> names{"PixelXDimension", "PixelYDimension", "ColorSpace", "NativeDigest"};
    return names;
}

const std::set<std::string>& droppedPhotoshop()
{
    static const std::set<std::string> names{"ICCProfile", "ColorMode"};
    return names;
}

std::mutex g_xmpMutex;

void xmpLock(void* data, bool lock)
{
    auto* m = static_cast<std::mutex*>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

// The name of a top-level property: "History[1]/stEvt:action" belongs to "History".
std::string topName(const std::string& tagName)
{
    const auto cut = tagName.find_first_of("[/");
    return cut == std::string::npos ? tagName : tagName.substr(0, cut);
}

std::string namespaceOf(const std::string& prefix)
{
    try {
        return Exiv2::XmpProperties::ns(prefix);
    } catch (...) {
        return {};
    }
}

bool dropped(const std::string& ns, const std::string& name)
{
    if (ns == kTiffNs)
        return droppedTIFF().contains(name);
    if (ns == kExifNs)
        return droppedExif().contains(name);
    if (ns == kPhotoshopNs)
        return droppedPhotoshop().contains(name);
    return ns == kCameraRawNs;
}

// Adds the properties of `extra` whose top-level property `into` lacks.
void mergeMissing(Exiv2::XmpData& into, const Exiv2::XmpData& extra)
{
    std::set<std::pair<std::string, std::string>> present;
    for (const auto& d : into)
        present.insert({d.groupName(), topName(d.tagName())});
    for (const auto& d : extra)
        if (!present.contains({d.groupName(), topName(d.tagName())}))
            into.add(d);
}

std::optional<ImageMetadata> cleaned(Exiv2::XmpData& xmp)
{
    // The top-level properties once, before any removal.
    std::vector<std::pair<std::string, std::string>> tags;
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& d : xmp) {
        std::pair<std::string, std::string> tag{d.groupName(), topName(d.tagName())};
        if (seen.insert(tag).second)
            tags.push_back(std::move(tag));
    }
    if (tags.empty())
        return std::nullopt;

    int kept = 0;
    for (const auto& [prefix, name] : tags) {
        if (prefix.empty() || name.empty())
            continue;
        const std::string ns = namespaceOf(prefix);
        if (dropped(ns, name)) {
            for (auto it = xmp.begin(); it != xmp.end();) {
                if (it->groupName() == prefix && topName(it->tagName()) == name)
                    it = xmp.erase(it);
                else
                    ++it;
            }
            continue;
        }
        if (prefix != "iio")
            ++kept;
    }
    if (kept < 1)
        return std::nullopt;
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp) != 0 || packet.empty())
        return std::nullopt;
    return ImageMetadata{QByteArray::fromStdString(packet)};
}

std::optional<ImageMetadata> gatherAndClean(Exiv2::XmpData xmp, const Exiv2::ExifData& exif,
                                            const Exiv2::IptcData& iptc)
{
    Exiv2::XmpData mapped;
    if (!exif.empty())
        Exiv2::copyExifToXmp(exif, mapped);
    if (!iptc.empty())
        Exiv2::copyIptcToXmp(iptc, mapped);
    mergeMissing(xmp, mapped);
    return cleaned(xmp);
}

}  // namespace

std::optional<ImageMetadata> ImageMetadata::fromBlocks(const QByteArray& xmpPacket, const QByteArray& exif,
                                                       const QByteArray& iptc)
{
    initialiseExiv2();
    try {
        Exiv2::XmpData xmp;
        if (!xmpPacket.isEmpty() && Exiv2::XmpParser::decode(xmp, xmpPacket.toStdString()) != 0)
            xmp.clear();
        Exiv2::ExifData exifData;
        if (!exif.isEmpty())
            Exiv2::ExifParser::decode(exifData, exivBytes(exif), uint32_t(exif.size()));
        Exiv2::IptcData iptcData;
        if (!iptc.isEmpty() && Exiv2::IptcParser::decode(iptcData, exivBytes(iptc), uint32_t(iptc.size())) != 0)
            iptcData.clear();
        return gatherAndClean(std::move(xmp), exifData, iptcData);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ImageMetadata> ImageMetadata::read(const QByteArray& encoded, paint::ImageFormat format)
{
    if (format == paint::ImageFormat::heic) {
        const HeifCodec::MetadataBlocks blocks = HeifCodec::metadataBlocks(encoded);
        return fromBlocks(blocks.xmp, blocks.exif);
    }
    if (format == paint::ImageFormat::bmp || encoded.isEmpty())
        return std::nullopt;
    initialiseExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(exivBytes(encoded), long(encoded.size()));
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        return gatherAndClean(image->xmpData(), image->exifData(), image->iptcData());
    } catch (...) {
        return std::nullopt;
    }
}

// The XMP toolkit is shared process state: initialised once, with a lock, before any decoding task uses it.
// Exiv2's own messages would go to standard error; problems surface as absent metadata instead.
void ImageMetadata::initialiseExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::XmpParser::initialize(xmpLock, &g_xmpMutex);
    });
}

quint16 ImageMetadata::orientation(const QByteArray& encoded, paint::ImageFormat format)
{
    if (format == paint::ImageFormat::bmp || encoded.isEmpty())
        return 1;
    initialiseExiv2();
    try {
        Exiv2::ExifData exif;
        if (format == paint::ImageFormat::heic) {
            const QByteArray block = HeifCodec::metadataBlocks(encoded).exif;
            if (block.isEmpty())
                return 1;
            Exiv2::ExifParser::decode(exif, exivBytes(block), uint32_t(block.size()));
        } else {
            auto image = Exiv2::ImageFactory::open(exivBytes(encoded), long(encoded.size()));
            if (!image.get())
                return 1;
            image->readMetadata();
            exif = image->exifData();
        }
        const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (found == exif.end() || found->count() < 1)
            return 1;
        const long value = found->toLong(0);
        return value >= 1 && value <= 8 ? quint16(value) : quint16(1);
    } catch (...) {
        return 1;
    }
}

ImageMetadata::Overrides ImageMetadata::overrides(qint64 width, qint64 height)
{
    return Overrides{1, width, height, false};
}

bool ImageMetadata::isReadablePacket(const QByteArray& xmp)
{
    initialiseExiv2();
    try {
        Exiv2::XmpData data;
        return !xmp.isEmpty() && Exiv2::XmpParser::decode(data, xmp.toStdString()) == 0 && !data.empty();
    } catch (...) {
        return false;
    }
}

std::optional<QByteArray> ImageMetadata::embedded(const QByteArray& encoded, paint::ImageFormat format,
                                                  const ImageMetadata& metadata, const Overrides& overrides)
{
    if (format != paint::ImageFormat::png && format != paint::ImageFormat::jpeg && format != paint::ImageFormat::tiff)
        return std::nullopt;
    initialiseExiv2();
    try {
        Exiv2::XmpData xmp;
        if (metadata.xmp.isEmpty() || Exiv2::XmpParser::decode(xmp, metadata.xmp.toStdString()) != 0 || xmp.empty())
            return std::nullopt;
        auto image = Exiv2::ImageFactory::open(exivBytes(encoded), long(encoded.size()));
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Image.Orientation"] = uint16_t(overrides.orientation);
        exif["Exif.Photo.PixelXDimension"] = uint32_t(overrides.pixelXDimension);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(overrides.pixelYDimension);
        image->setExifData(exif);
        image->setXmpData(xmp);
        return writtenBytes(*image);
    } catch (...) {
        return std::nullopt;
    }
}

QByteArray ImageMetadata::exifBlock(const Overrides& overrides)
{
    initialiseExiv2();
    try {
        Exiv2::ExifData exif;
        exif["Exif.Image.Orientation"] = uint16_t(overrides.orientation);
        exif["Exif.Photo.PixelXDimension"] = uint32_t(overrides.pixelXDimension);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(overrides.pixelYDimension);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
    } catch (...) {
        return {};
    }
}

}  // namespace qv::image
