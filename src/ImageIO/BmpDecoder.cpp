#include "ImageIO/BmpDecoder.h"

#include <array>
#include <bit>

#include "ImageFormats/BmpHeader.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::image {

namespace {

struct Rgba {
    uchar r = 0, g = 0, b = 0, a = 0;
};

// One bit-field channel scaled to 8 bits: v × 255 / max, rounded.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint64 max = 0;

    explicit Channel(quint32 m) : mask(m)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }

    uchar scaled(quint32 pixel, uchar absent) const
    {
        if (max == 0)
            return absent;
        const quint64 v = (pixel & mask) >> shift;
        return uchar((v * 255 + max / 2) / max);
    }
};

using Palette = std::array<Rgba, 256>;

Palette palette(const QByteArray& b, const BmpHeader& h)
{
    // Indices past a short table are opaque black.
    Palette table;
    table.fill(Rgba{0, 0, 0, 255});
    for (int i = 0; i < h.colourCount; ++i) {
        const qint64 at = h.colourTableOffset + qint64(i) * h.colourEntrySize;
        table[size_t(i)] = Rgba{uchar(b[at + 2]), uchar(b[at + 1]), uchar(b[at]), 255};
    }
    return table;
}

void put(uchar* row, qint64 x, Rgba c)
{
    uchar* p = row + x * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

Expected<QImage, ImageIOError> rows(const QByteArray& b, const BmpHeader& h, QImage& image)
{
    const qint64 rowBytes = h.rowBytes();
    if (qint64(h.pixelOffset) + rowBytes * h.height > b.size())
        return Unexpected(ImageIOError::corrupt());
    const auto* data = reinterpret_cast<const uchar*>(b.constData()) + h.pixelOffset;
    const int bits = h.bitsPerPixel;
    const Palette table = bits <= 8 ? palette(b, h) : Palette{};
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    for (qint64 fileRow = 0; fileRow < h.height; ++fileRow) {
        const uchar* in = data + fileRow * rowBytes;
        uchar* out = image.scanLine(int(h.topDown ? fileRow : h.height - 1 - fileRow));
        if (bits <= 8) {
            const int perByte = 8 / bits;
            const uint indexMask = (1u << bits) - 1;
            for (qint64 x = 0; x < h.width; ++x) {
                const int shift = 8 - bits * (1 + int(x % perByte));
                put(out, x, table[(in[x / perByte] >> shift) & indexMask]);
            }
            continue;
        }
        const int bytes = bits / 8;
        for (qint64 x = 0; x < h.width; ++x) {
            const uchar* p = in + x * bytes;
            quint32 pixel = 0;
            for (int i = 0; i < bytes; ++i)
                pixel |= quint32(p[i]) << (8 * i);
            put(out, x,
                Rgba{red.scaled(pixel, 0), green.scaled(pixel, 0), blue.scaled(pixel, 0), alpha.scaled(pixel, 255)});
        }
    }
    return image;
}

Expected<QImage, ImageIOError> runs(const QByteArray& b, const BmpHeader& h, QImage& image)
{
    if (qint64(h.pixelOffset) >= b.size())
        return Unexpected(ImageIOError::corrupt());
    const Palette table = palette(b, h);
    const auto* data = reinterpret_cast<const uchar*>(b.constData());
    const qint64 end = b.size();
    const bool four = h.compression == BmpHeader::Compression::rle4;
    image.fill(Qt::transparent);
    qint64 at = h.pixelOffset;
    qint64 x = 0;
    qint64 y = 0;  // rows counted from the first in the file
    const auto plot = [&](uint index) {
        if (x < h.width && y < h.height)
            put(image.scanLine(int(h.topDown ? y : h.height - 1 - y)), x, table[index]);
        ++x;
    };
    while (y < h.height) {
        if (at + 2 > end)
            return Unexpected(ImageIOError::corrupt());
        const uint count = data[at];
        const uint value = data[at + 1];
        at += 2;
        if (count > 0) {
            // Runs past the row's end are clipped, not wrapped.
            for (uint i = 0; i < count && x < h.width; ++i)
                plot(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > end)
                return Unexpected(ImageIOError::corrupt());
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const qint64 length = four ? (value + 1) / 2 : value;
            if (at + length > end)
                return Unexpected(ImageIOError::corrupt());
            for (uint i = 0; i < value; ++i) {
                const uint byte = data[at + (four ? i / 2 : i)];
                plot(four ? ((i % 2 == 0) ? byte >> 4 : byte & 0x0F) : byte);
            }
            at += length + (length % 2);  // absolute runs end on a 16-bit boundary
        }
    }
    return image;
}

}  // namespace

Expected<QImage, ImageIOError> BmpDecoder::decode(const QByteArray& bytes)
{
    const auto header = BmpHeader::read(bytes);
    if (!header)
        return Unexpected(ImageIOError::corrupt());
    if (header->compression == BmpHeader::Compression::other)
        return Unexpected(ImageIOError::unsupportedFormat());
    if (header->width > PaintImageIO::maximumPixelCount / header->height)
        return Unexpected(ImageIOError::tooLarge(header->width, header->height));
    QImage image(int(header->width), int(header->height), QImage::Format_RGBA8888);
    if (image.isNull())
        return Unexpected(ImageIOError::corrupt());
    switch (header->compression) {
    case BmpHeader::Compression::rle8:
    case BmpHeader::Compression::rle4:
        return runs(bytes, *header, image);
    default:
        return rows(bytes, *header, image);
    }
}

}  // namespace qv::image
