#pragma once

// Image data as a phone might return it, made here: opaque and translucent pictures, an EXIF-turned JPEG, and
// headers that declare what the data cannot hold.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace qv::phonescore::test {

/// Left half red, right half blue; with `alpha`, the bottom half is half transparent.
inline QImage thumbnailPicture(int width, int height, bool alpha = false)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QColor colour = x < width / 2 ? QColor(220, 20, 20) : QColor(20, 20, 220);
            image.setPixelColor(
                x, y, QColor(colour.red(), colour.green(), colour.blue(), alpha && y >= height / 2 ? 128 : 255));
        }
    return image;
}

inline QByteArray thumbnailEncoded(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return out;
}

/// The JPEG with an EXIF block right after its start marker stating `orientation`.
inline QByteArray thumbnailJpegTurned(const QByteArray& jpeg, quint16 orientation)
{
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                    // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);  // orientation, SHORT, one value
    char value[4] = {char(orientation >> 8), char(orientation & 0xFF), 0, 0};
    tiff += QByteArray(value, 4);
    tiff += QByteArray(4, '\0');  // no next directory
    QByteArray segment = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    const quint16 length = quint16(segment.size() + 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += segment;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

inline quint32 thumbnailCrc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/// A PNG signature and header declaring `width` x `height`, and nothing after it.
inline QByteArray thumbnailPngHeader(quint32 width, quint32 height)
{
    QByteArray chunk("IHDR");
    char dims[8];
    qToBigEndian(width, dims);
    qToBigEndian(height, dims + 4);
    chunk += QByteArray(dims, 8);
    chunk += QByteArray("\x08\x06\0\0\0", 5);  // 8-bit RGBA
    char length[4];
    qToBigEndian(quint32(13), length);
    char crc[4];
    qToBigEndian(thumbnailCrc32(chunk), crc);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(length, 4) + chunk + QByteArray(crc, 4);
}

/// The JPEG with its frame header stating another size.
inline QByteArray thumbnailJpegDeclaring(QByteArray jpeg, quint16 width, quint16 height)
{
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        if (quint8(jpeg[i]) == 0xFF && (quint8(jpeg[i + 1]) == 0xC0 || quint8(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

}  // namespace qv::phonescore::test
