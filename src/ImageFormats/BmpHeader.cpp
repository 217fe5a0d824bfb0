#include "ImageFormats/BmpHeader.h"

#include "ImageFormats/ByteFields.h"

#include <algorithm>
#include <limits>

namespace qv::image {

namespace {

bool isWindowsHeader(quint32 size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

std::optional<BmpHeader> BmpHeader::read(const QByteArray& b)
{
    constexpr qsizetype fileHeader = 14;
    if (b.size() < fileHeader + 12 || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    BmpHeader h;
    h.pixelOffset = le32(b, 10);
    h.infoHeaderSize = le32(b, 14);
    const quint32 size = h.infoHeaderSize;
    const bool os2v1 = size == 12;
    const bool windows = isWindowsHeader(size);
    if (!os2v1 && !windows && (size < 16 || size > 64))
        return std::nullopt;
    if (b.size() < fileHeader + qsizetype(size))
        return std::nullopt;

    quint32 compression = 0;
    quint32 coloursUsed = 0;
    if (os2v1) {
        h.width = le16(b, 18);
        h.height = le16(b, 20);
        h.bitsPerPixel = le16(b, 24);
    } else {
        const qint32 width = qint32(le32(b, 18));
        const qint32 height = qint32(le32(b, 22));
        if (width < 1 || height == 0 || height == std::numeric_limits<qint32>::min())
            return std::nullopt;
        h.width = width;
        h.height = height < 0 ? -qint64(height) : qint64(height);
        h.topDown = height < 0;
        h.bitsPerPixel = le16(b, 28);
        if (size >= 20)
            compression = le32(b, 30);
        if (size >= 36)
            coloursUsed = le32(b, 46);
    }
    if (h.width < 1 || h.height < 1)
        return std::nullopt;

    // OS/2 2.x numbers compression 3 and 4 differently (Huffman, 24-bit runs): neither is read here.
    switch (compression) {
    case 0:
        h.compression = Compression::none;
        break;
    case 1:
        h.compression = Compression::rle8;
        break;
    case 2:
        h.compression = Compression::rle4;
        break;
    case 3:
        h.compression = windows ? Compression::bitFields : Compression::other;
        break;
    case 4:
    case 5:
        h.compression = Compression::other;
        break;
    case 6:
        h.compression = windows ? Compression::bitFields : Compression::other;
        break;
    default:
        return std::nullopt;
    }

    const int bits = h.bitsPerPixel;
    switch (h.compression) {
    case Compression::none:
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return std::nullopt;
        break;
    case Compression::rle8:
        if (bits != 8)
            return std::nullopt;
        break;
    case Compression::rle4:
        if (bits != 4)
            return std::nullopt;
        break;
    case Compression::bitFields:
        if (bits != 16 && bits != 24 && bits != 32)
            return std::nullopt;
        break;
    case Compression::other:
        break;
    }

    // Masks sit right after the 40-byte fields, inside the larger headers and behind the 40-byte one; the
    // alpha mask is part of headers from 56 bytes on, or follows when the compression says it comes too.
    qint64 tableOffset = fileHeader + size;
    if (h.compression == Compression::bitFields) {
        const bool withAlpha = size >= 56 || compression == 6;
        const qint64 masksEnd = withAlpha ? 70 : 66;
        if (b.size() < masksEnd)
            return std::nullopt;
        h.masks = {le32(b, 54), le32(b, 58), le32(b, 62), withAlpha ? le32(b, 66) : 0u};
        tableOffset = std::max(tableOffset, masksEnd);
    } else if (bits == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (bits >= 24) {
        // A 32-bit file without bit fields keeps its fourth byte unused: opaque.
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    }

    h.colourTableOffset = tableOffset;
    h.colourEntrySize = os2v1 ? 3 : 4;
    if (bits <= 8) {
        const quint32 full = 1u << bits;
        quint32 count = coloursUsed == 0 || coloursUsed > full ? full : coloursUsed;
        // The table ends where the pixels begin: OS/2 1.x states no count, and its tables are often shorter.
        const qint64 end = h.pixelOffset > tableOffset ? std::min<qint64>(h.pixelOffset, b.size()) : b.size();
        const qint64 available = std::max<qint64>(0, end - tableOffset) / h.colourEntrySize;
        h.colourCount = int(std::min<qint64>(count, available));
    }
    if (h.pixelOffset == 0)
        h.pixelOffset = quint32(tableOffset + qint64(h.colourCount) * h.colourEntrySize);
    return h;
}

}  // namespace qv::image
