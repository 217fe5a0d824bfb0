#include "ImageFormats/ImageHeader.h"

#include <cstdlib>

namespace qv::image {

namespace {

quint32 be32(const QByteArray& b, qsizetype at)
{
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8)
           | quint32(uchar(b[at + 3]));
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(uchar(b[at])) | (quint32(uchar(b[at + 1])) << 8) | (quint32(uchar(b[at + 2])) << 16)
           | (quint32(uchar(b[at + 3])) << 24);
}

quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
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
