#include "PaintImageIO/ImageHeader.h"

#include <cstdlib>

namespace qv::paint {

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

} // namespace

std::optional<ImageHeader::Size> ImageHeader::declaredSize(ImageFormat format, const QByteArray& bytes)
{
    if (format == ImageFormat::png) {
        if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
            return std::nullopt;
        return Size{be32(bytes, 16), be32(bytes, 20)};
    }
    if (format == ImageFormat::bmp) {
        const auto info = bmpInfo(bytes);
        if (!info)
            return std::nullopt;
        return Size{info->width, info->height};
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

} // namespace qv::paint
