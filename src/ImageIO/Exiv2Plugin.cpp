#include "ImageIO/Exiv2Plugin.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <exiv2/exiv2.hpp>

// The metadata classes' exiv2 side. It links QtCore and exiv2 only: a project library here would be a second copy of
// its state beside the program's.
namespace qv::image {

namespace {

// ---- shared

const Exiv2::byte* exivBytes(const QByteArray& bytes)
{
    return reinterpret_cast<const Exiv2::byte*>(bytes.constData());
}

QByteArray fromBlob(const Exiv2::byte* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Null when exiv2 knows no such file.
Exiv2::Image::AutoPtr openedFile(const QByteArray& encoded)
{
    if (encoded.isEmpty())
        return {};
    auto image = Exiv2::ImageFactory::open(exivBytes(encoded), long(encoded.size()));
    if (image.get())
        image->readMetadata();
    return image;
}

void decodeExif(Exiv2::ExifData& exif, const QByteArray& block)
{
    if (!block.isEmpty())
        Exiv2::ExifParser::decode(exif, exivBytes(block), uint32_t(block.size()));
}

// Empty or unreadable packets give no properties.
bool decodeXmp(Exiv2::XmpData& xmp, const QByteArray& packet)
{
    if (packet.isEmpty())
        return true;
    if (Exiv2::XmpParser::decode(xmp, packet.toStdString()) == 0)
        return true;
    xmp.clear();
    return false;
}

// Writes the image's metadata into its in-memory file and gives that file's bytes; false when exiv2's memory I/O
// fails or reads short.
bool writtenBytes(Exiv2::Image& image, QByteArray* out)
{
    image.writeMetadata();
    Exiv2::BasicIo& io = image.io();
    if (io.open() != 0)
        return false;
    const long size = io.size();
    if (size < 0) {
        io.close();
        return false;
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    io.seek(0, Exiv2::BasicIo::beg);
    const long got = io.read(reinterpret_cast<Exiv2::byte*>(bytes.data()), size);
    io.close();
    if (got != size)
        return false;
    *out = std::move(bytes);
    return true;
}

void setOverrides(Exiv2::ExifData& exif, const Exiv2Overrides& overrides)
{
    exif["Exif.Image.Orientation"] = uint16_t(overrides.orientation);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(overrides.pixelXDimension);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(overrides.pixelYDimension);
}

// ---- the kept metadata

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

std::optional<QByteArray> cleaned(Exiv2::XmpData& xmp)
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
    return QByteArray::fromStdString(packet);
}

bool gatherAndClean(Exiv2::XmpData xmp, const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc, QByteArray* packet)
{
    Exiv2::XmpData mapped;
    if (!exif.empty())
        Exiv2::copyExifToXmp(exif, mapped);
    if (!iptc.empty())
        Exiv2::copyIptcToXmp(iptc, mapped);
    mergeMissing(xmp, mapped);
    auto kept = cleaned(xmp);
    if (!kept)
        return false;
    *packet = std::move(*kept);
    return true;
}

bool keptOfFile(const QByteArray* encoded, QByteArray* packet)
{
    try {
        const auto image = openedFile(*encoded);
        return image.get() && gatherAndClean(image->xmpData(), image->exifData(), image->iptcData(), packet);
    } catch (...) {
        return false;
    }
}

bool keptOfBlocks(const QByteArray* xmpPacket, const QByteArray* exif, const QByteArray* iptc, QByteArray* packet)
{
    try {
        Exiv2::XmpData xmp;
        decodeXmp(xmp, *xmpPacket);
        Exiv2::ExifData exifData;
        decodeExif(exifData, *exif);
        Exiv2::IptcData iptcData;
        if (!iptc->isEmpty() && Exiv2::IptcParser::decode(iptcData, exivBytes(*iptc), uint32_t(iptc->size())) != 0)
            iptcData.clear();
        return gatherAndClean(std::move(xmp), exifData, iptcData, packet);
    } catch (...) {
        return false;
    }
}

int orientationIn(const Exiv2::ExifData& exif)
{
    const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (found == exif.end() || found->count() < 1)
        return 1;
    const long value = found->toLong(0);
    return value >= 1 && value <= 8 ? int(value) : 1;
}

int orientationOfFile(const QByteArray* encoded)
{
    try {
        const auto image = openedFile(*encoded);
        return image.get() ? orientationIn(image->exifData()) : 1;
    } catch (...) {
        return 1;
    }
}

int orientationOfExif(const QByteArray* block)
{
    try {
        Exiv2::ExifData exif;
        decodeExif(exif, *block);
        return orientationIn(exif);
    } catch (...) {
        return 1;
    }
}

bool isReadablePacket(const QByteArray* packet)
{
    try {
        Exiv2::XmpData data;
        return !packet->isEmpty() && Exiv2::XmpParser::decode(data, packet->toStdString()) == 0 && !data.empty();
    } catch (...) {
        return false;
    }
}

bool embedKept(const QByteArray* encoded, const QByteArray* packet, const Exiv2Overrides* overrides,
               QByteArray* written)
{
    try {
        Exiv2::XmpData xmp;
        if (packet->isEmpty() || Exiv2::XmpParser::decode(xmp, packet->toStdString()) != 0 || xmp.empty())
            return false;
        const auto image = openedFile(*encoded);
        if (!image.get())
            return false;
        Exiv2::ExifData exif = image->exifData();
        setOverrides(exif, *overrides);
        image->setExifData(exif);
        image->setXmpData(xmp);
        return writtenBytes(*image, written);
    } catch (...) {
        return false;
    }
}

bool exifBlock(const Exiv2Overrides* overrides, QByteArray* block)
{
    try {
        Exiv2::ExifData exif;
        setOverrides(exif, *overrides);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        *block = fromBlob(blob.data(), blob.size());
        return true;
    } catch (...) {
        return false;
    }
}

// ---- the upright metadata

const char* const kUprightDroppedExif[] = {"Exif.Image.Orientation", "Exif.Photo.PixelXDimension",
                                           "Exif.Photo.PixelYDimension"};
const char* const kUprightDroppedXmp[] = {"Xmp.tiff.Orientation", "Xmp.tiff.ImageWidth", "Xmp.tiff.ImageLength",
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

void dropUprightExif(Exiv2::ExifData& exif, bool tiffLayout)
{
    for (const char* key : kUprightDroppedExif) {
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

void dropUprightXmp(Exiv2::XmpData& xmp)
{
    for (const char* key : kUprightDroppedXmp) {
        const auto found = xmp.findKey(Exiv2::XmpKey(key));
        if (found != xmp.end())
            xmp.erase(found);
    }
}

bool keptUpright(Exiv2::ExifData& exif, Exiv2::XmpData& xmp, const Exiv2::IptcData& iptc, const std::string& comment,
                 bool tiffLayout, Exiv2Blocks* blocks)
{
    dropUprightExif(exif, tiffLayout);
    dropUprightXmp(xmp);
    Exiv2Blocks kept;
    if (!exif.empty()) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        kept.exif = fromBlob(blob.data(), blob.size());
    }
    if (!xmp.empty()) {
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, xmp) == 0)
            kept.xmp = QByteArray::fromStdString(packet);
    }
    if (!iptc.empty()) {
        Exiv2::DataBuf block = Exiv2::IptcParser::encode(iptc);
        kept.iptc = fromBlob(block.pData_, size_t(block.size_));
    }
    kept.comment = QByteArray::fromStdString(comment);
    if (kept.exif.isEmpty() && kept.xmp.isEmpty() && kept.iptc.isEmpty() && kept.comment.isEmpty())
        return false;
    *blocks = std::move(kept);
    return true;
}

bool uprightOfFile(const QByteArray* encoded, Exiv2FileKind kind, Exiv2Blocks* blocks)
{
    try {
        const auto image = openedFile(*encoded);
        if (!image.get())
            return false;
        Exiv2::ExifData exif = image->exifData();
        Exiv2::XmpData xmp = image->xmpData();
        return keptUpright(exif, xmp, image->iptcData(), image->comment(), kind == Exiv2FileKind::tiff, blocks);
    } catch (...) {
        return false;
    }
}

bool uprightOfBlocks(const QByteArray* exifBlock, const QByteArray* packet, Exiv2Blocks* blocks)
{
    try {
        Exiv2::ExifData exif;
        decodeExif(exif, *exifBlock);
        Exiv2::XmpData xmp;
        decodeXmp(xmp, *packet);
        return keptUpright(exif, xmp, Exiv2::IptcData(), std::string(), false, blocks);
    } catch (...) {
        return false;
    }
}

bool embedUpright(const QByteArray* encoded, Exiv2FileKind kind, const Exiv2Blocks* blocks, QByteArray* written)
{
    try {
        const auto image = openedFile(*encoded);
        if (!image.get())
            return false;
        if (!blocks->exif.isEmpty()) {
            Exiv2::ExifData exif;
            decodeExif(exif, blocks->exif);
            if (kind == Exiv2FileKind::tiff) {
                // The new file's own layout stays; the rest comes from the old one.
                Exiv2::ExifData merged = image->exifData();
                for (const auto& datum : exif)
                    if (!(datum.groupName() == "Image" && isTiffLayoutTag(datum.tag())))
                        merged[datum.key()] = datum.value();
                exif = merged;
            }
            image->setExifData(exif);
        }
        if (!blocks->xmp.isEmpty()) {
            Exiv2::XmpData xmp;
            if (Exiv2::XmpParser::decode(xmp, blocks->xmp.toStdString()) != 0)
                return false;
            image->setXmpData(xmp);
        }
        if (!blocks->iptc.isEmpty()) {
            Exiv2::IptcData iptc;
            if (Exiv2::IptcParser::decode(iptc, exivBytes(blocks->iptc), uint32_t(blocks->iptc.size())) != 0)
                return false;
            image->setIptcData(iptc);
        }
        if (!blocks->comment.isEmpty() && kind == Exiv2FileKind::jpeg)
            image->setComment(blocks->comment.toStdString());
        return writtenBytes(*image, written);
    } catch (...) {
        return false;
    }
}

// ---- the description

QByteArray exifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? QByteArray() : QByteArray::fromStdString(found->toString());
}

void describeExifData(const Exiv2::ExifData& exif, Exiv2Description* description)
{
    description->make = exifText(exif, "Exif.Image.Make");
    description->model = exifText(exif, "Exif.Image.Model");
    description->dateTimeOriginal = exifText(exif, "Exif.Photo.DateTimeOriginal");
}

void describeFile(const QByteArray* encoded, Exiv2Description* description)
{
    try {
        const auto image = openedFile(*encoded);
        if (!image.get())
            return;
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* buffer = image->iccProfile();
            if (buffer && buffer->size_ > 0)
                description->iccProfile = fromBlob(buffer->pData_, size_t(buffer->size_));
        }
        describeExifData(image->exifData(), description);
    } catch (...) {
        // A damaged block gives what was read before it.
    }
}

void describeExif(const QByteArray* block, Exiv2Description* description)
{
    try {
        Exiv2::ExifData exif;
        decodeExif(exif, *block);
        describeExifData(exif, description);
    } catch (...) {
        // A damaged block gives what was read before it.
    }
}

// ---- set-up

std::mutex g_xmpMutex;

void xmpLock(void* data, bool lock)
{
    auto* m = static_cast<std::mutex*>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

// The XMP toolkit is shared process state: initialised once, with a lock, before any decoding task uses it.
// Exiv2's own messages would go to standard error; problems surface as absent metadata instead.
void initialiseExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::XmpParser::initialize(xmpLock, &g_xmpMutex);
    });
}

const Exiv2PluginFunctions functions{
    exiv2PluginVersion, keptOfFile,   keptOfBlocks, orientationOfFile, orientationOfExif,
    isReadablePacket,   embedKept,    exifBlock,    uprightOfFile,     uprightOfBlocks,
    embedUpright,       describeFile, describeExif,
};

}  // namespace

}  // namespace qv::image

const qv::image::Exiv2PluginFunctions* qv_exiv2_plugin_functions()
{
    try {
        qv::image::initialiseExiv2();
    } catch (...) {
        return nullptr;
    }
    return &qv::image::functions;
}
