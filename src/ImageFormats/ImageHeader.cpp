#include "ImageFormats/ImageHeader.h"

#include "ImageFormats/ByteFields.h"

#include <cmath>
#include <cstdlib>

namespace qv::image {

namespace {

constexpr double metresPerInch = 0.0254;
constexpr double centimetresPerInch = 2.54;

// A density in dots per inch, rounded; a zero, one too fine to reach one dot per inch, or one beyond any real
// device counts as not stated.
std::optional<qint64> wholeDpi(double dotsPerInch)
{
    if (!std::isfinite(dotsPerInch) || dotsPerInch > 1e9)
        return std::nullopt;
    const qint64 rounded = std::llround(dotsPerInch);
    return rounded >= 1 ? std::optional<qint64>(rounded) : std::nullopt;
}

ImageHeader::Resolution pngResolution(const QByteArray& b)
{
    if (!b.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    // pHYs must come before the first IDAT; chunks are walked only as far as the data reaches.
    qsizetype at = 8;
    while (at + 12 <= b.size()) {
        const quint32 length = be32(b, at);
        const QByteArrayView type(b.constData() + at + 4, 4);
        if (type == "IDAT" || type == "IEND" || length > quint32(b.size() - at - 12))
            return {};
        if (type == "pHYs") {
            if (length < 9)
                return {};
            const qsizetype data = at + 8;
            if (uchar(b[data + 8]) != 1)  // 0: an aspect ratio only
                return {};
            return {wholeDpi(be32(b, data) * metresPerInch), wholeDpi(be32(b, data + 4) * metresPerInch)};
        }
        at += 12 + qsizetype(length);
    }
    return {};
}

ImageHeader::Resolution tiffResolution(const QByteArray& b)
{
    if (b.size() < 8)
        return {};
    const bool little = b.startsWith("II*\0");
    if (!little && !b.startsWith("MM\0*"))
        return {};
    const auto u16 = [&](qsizetype at) { return little ? le16(b, at) : be16(b, at); };
    const auto u32 = [&](qsizetype at) { return little ? le32(b, at) : be32(b, at); };
    const quint32 directory = u32(4);
    if (directory < 8 || qint64(directory) + 2 > b.size())
        return {};
    const quint16 count = u16(directory);
    std::optional<double> x;
    std::optional<double> y;
    quint16 unit = 2;  // inches when the tag is missing
    for (quint16 i = 0; i < count; ++i) {
        const qint64 entry = qint64(directory) + 2 + qint64(i) * 12;
        if (entry + 12 > b.size())
            break;
        const quint16 tag = u16(entry);
        const quint16 type = u16(entry + 2);
        if (tag == 296 && type == 3) {
            unit = u16(entry + 8);
        } else if ((tag == 282 || tag == 283) && type == 5) {
            const quint32 offset = u32(entry + 8);
            if (qint64(offset) + 8 > b.size())
                continue;
            const quint32 denominator = u32(offset + 4);
            if (denominator == 0)
                continue;
            (tag == 282 ? x : y) = double(u32(offset)) / double(denominator);
        }
    }
    // 1 says the numbers are no length.
    if (unit != 2 && unit != 3)
        return {};
    const double scale = unit == 3 ? centimetresPerInch : 1.0;
    const auto dpi = [&](const std::optional<double>& value) {
        return value ? wholeDpi(*value * scale) : std::nullopt;
    };
    return {dpi(x), dpi(y)};
}

// JFIF's APP0 density in dots per inch or per centimetre; with no unit (an aspect ratio only) the Exif APP1's
// first directory, a TIFF structure of its own, is read instead. Markers are walked up to the scan.
ImageHeader::Resolution jpegResolution(const QByteArray& b)
{
    if (b.size() < 4 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xD8)
        return {};
    ImageHeader::Resolution exif;
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (uchar(b[at]) != 0xFF)
            return exif;
        const uchar marker = uchar(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return exif;
        const qsizetype length = be16(b, at + 2);
        if (length < 2 || at + 2 + length > b.size())
            return exif;
        const qsizetype data = at + 4;
        const QByteArrayView payload(b.constData() + data, length - 2);
        if (marker == 0xE0 && payload.size() >= 12 && payload.startsWith(QByteArrayView("JFIF\0", 5))) {
            const uchar unit = uchar(payload[7]);
            const quint16 x = be16(b, data + 8);
            const quint16 y = be16(b, data + 10);
            if (unit == 1)
                return {wholeDpi(x), wholeDpi(y)};
            if (unit == 2)
                return {wholeDpi(x * centimetresPerInch), wholeDpi(y * centimetresPerInch)};
        } else if (marker == 0xE1 && !exif.horizontal && payload.startsWith(QByteArrayView("Exif\0\0", 6))) {
            exif = tiffResolution(b.mid(data + 6, length - 2 - 6));
        }
        at += 2 + length;
    }
    return exif;
}

// The info header's pixels per metre (signed; Windows headers of 40 bytes and more, and OS/2 2.x headers long
// enough to hold them).
ImageHeader::Resolution bmpResolution(const QByteArray& b)
{
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
        return {};
    const quint32 headerSize = le32(b, 14);
    if (headerSize < 32 || b.size() < 14 + 32)
        return {};
    const auto dpi = [&](qsizetype at) {
        const qint32 perMetre = qint32(le32(b, at));
        return perMetre > 0 ? wholeDpi(perMetre * metresPerInch) : std::nullopt;
    };
    return {dpi(38), dpi(42)};
}

struct BmpInfo {
    qint64 width = 0;
    qint64 height = 0;
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
    quint32 pixelOffset = 0;
};

std::optional<BmpInfo> bmpInfo(const QByteArray& b)
{
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    BmpInfo info;
    info.pixelOffset = le32(b, 10);
    const quint32 headerSize = le32(b, 14);
    if (headerSize == 12) {
        info.width = le16(b, 18);
        info.height = le16(b, 20);
        info.bitsPerPixel = le16(b, 24);
        return info;
    }
    if (headerSize < 40 || b.size() < 34)
        return std::nullopt;
    info.width = qint32(le32(b, 18));
    info.height = std::llabs(qint64(qint32(le32(b, 22))));
    info.bitsPerPixel = le16(b, 28);
    info.compression = le32(b, 30);
    return info;
}

}  // namespace

std::optional<ImageHeader::Size> ImageHeader::declaredSize(paint::ImageFormat format, const QByteArray& bytes)
{
    if (format == paint::ImageFormat::png) {
        if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
            return std::nullopt;
        return Size{be32(bytes, 16), be32(bytes, 20)};
    }
    if (format == paint::ImageFormat::bmp) {
        const auto info = bmpInfo(bytes);
        if (!info)
            return std::nullopt;
        return Size{info->width, info->height};
    }
    return std::nullopt;
}

std::optional<int> ImageHeader::jpegSamplePrecision(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    const auto at = [&bytes](qsizetype i) { return uchar(bytes[i]); };
    if (n < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return std::nullopt;
    qsizetype i = 2;
    while (i + 4 <= n && at(i) == 0xFF) {
        const uchar marker = at(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        const qsizetype length = (qsizetype(at(i + 2)) << 8) | at(i + 3);
        // Start-of-frame markers are C0 ... CF except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return i + 4 < n && length >= 3 ? std::optional<int>(at(i + 4)) : std::nullopt;
        if (marker == 0xDA || marker == 0xD9 || length < 2)
            return std::nullopt;
        i += 2 + length;
    }
    return std::nullopt;
}

ImageHeader::Resolution ImageHeader::resolution(paint::ImageFormat format, const QByteArray& bytes)
{
    if (format == paint::ImageFormat::png)
        return pngResolution(bytes);
    if (format == paint::ImageFormat::tiff)
        return tiffResolution(bytes);
    if (format == paint::ImageFormat::jpeg)
        return jpegResolution(bytes);
    if (format == paint::ImageFormat::bmp)
        return bmpResolution(bytes);
    return {};
}

bool ImageHeader::bmpPixelsComplete(const QByteArray& bytes)
{
    const auto info = bmpInfo(bytes);
    // Only uncompressed rows (plain or with bit fields) have a size known in advance.
    if (!info || (info->compression != 0 && info->compression != 3 && info->compression != 6))
        return true;
    if (info->width < 1 || info->height < 1 || info->bitsPerPixel == 0 || info->bitsPerPixel > 64)
        return true;
    const qint64 rowBytes = (info->width * info->bitsPerPixel + 31) / 32 * 4;
    return qint64(info->pixelOffset) + rowBytes * info->height <= bytes.size();
}

bool ImageHeader::jpegComplete(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    const auto at = [&bytes](qsizetype i) { return uchar(bytes[i]); };
    if (n < 2 || at(0) != 0xFF || at(1) != 0xD8)
        return true;
    qsizetype i = 2;
    while (i < n) {
        if (at(i) != 0xFF)
            return false;               // a marker was due
        while (i < n && at(i) == 0xFF)  // fill bytes
            ++i;
        if (i >= n)
            return false;
        const uchar marker = at(i++);
        if (marker == 0xD9)
            return true;
        // Markers without a length: TEM and the restart markers.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (i + 2 > n)
            return false;
        const qsizetype length = (qsizetype(at(i)) << 8) | at(i + 1);
        if (length < 2 || i + length > n)
            return false;
        i += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data runs to the next marker other than a stuffed zero or a restart marker.
        while (i < n) {
            if (at(i) != 0xFF) {
                ++i;
                continue;
            }
            if (i + 1 >= n)
                return false;
            const uchar next = at(i + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                i += 2;
            else if (next == 0xFF)
                ++i;  // fill byte before a marker
            else
                break;
        }
    }
    return false;
}

}  // namespace qv::image
