#include "ImageIO/StoredImageIO.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include "ImageFormats/ImageFormatSupport.h"
#include "ImageFormats/ImageHeader.h"
#include "ImageIO/BmpDecoder.h"
#include "ImageIO/HeifCodec.h"
#include "ImageIO/ImageLimits.h"
#include "ImageIO/JpegDecoder.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PngDecoder.h"
#include "ImageIO/UprightMetadata.h"

namespace qv::image {

namespace {

// The text chunks exiv2 reads and writes itself: carried by UprightMetadata, never twice.
bool isMetadataChunk(const QString& key)
{
    return key == u"XML:com.adobe.xmp" || key.startsWith(u"Raw profile type ");
}

// The image without the metadata chunks; the pixels are copied only when there is one to leave out, since a
// QImage can drop no text key.
QImage withoutMetadataChunks(QImage image)
{
    const QStringList keys = image.textKeys();
    if (std::none_of(keys.begin(), keys.end(), isMetadataChunk))
        return image;
    QImage out(image.size(), image.format());
    if (out.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.scanLine(y), image.constScanLine(y),
                    size_t(std::min(image.bytesPerLine(), out.bytesPerLine())));
    out.setColorTable(image.colorTable());
    out.setColorSpace(image.colorSpace());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    out.setOffset(image.offset());
    for (const QString& key : keys)
        if (!isMetadataChunk(key))
            out.setText(key, image.text(key));
    return out;
}

Expected<QImage, ImageIOError> readStored(const QByteArray& bytes, paint::ImageFormat format)
{
    // Qt's readers fill what a short JPEG or BMP lacks instead of failing; the filler must not be written back.
    // Judged before any reader looks at the data.
    if (format == paint::ImageFormat::jpeg && !ImageHeader::jpegComplete(bytes))
        return Unexpected(ImageIOError::corrupt());
    if (format == paint::ImageFormat::bmp && !ImageHeader::bmpPixelsComplete(bytes))
        return Unexpected(ImageIOError::corrupt());
    if (const auto declared = PaintImageIO::declaredSize(bytes, format)) {
        if (auto error = sizeError(declared->width, declared->height))
            return Unexpected(*error);
    } else if (format == paint::ImageFormat::heic) {
        return Unexpected(ImageIOError::corrupt());
    }
    if (format == paint::ImageFormat::heic)
        return HeifCodec::decode(bytes);
    if (format == paint::ImageFormat::bmp)
        return BmpDecoder::decode(bytes);
    // libjpeg's own verdict on the scan data: Qt's reader fills what is missing with grey and succeeds.
    if (format == paint::ImageFormat::jpeg)
        return JpegDecoder::decodeImage(bytes, PaintImageIO::maximumPixelCount);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(format));
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(PaintImageIO::readerAllocationLimitMiB);
    reader.setAutoTransform(false);
    QImage image;
    if (format == paint::ImageFormat::png && PngDecoder::needed(bytes)) {
        auto decoded = PngDecoder::decode(bytes);
        if (!decoded)
            return decoded;
        image = std::move(*decoded);
        for (const QString& key : reader.textKeys())
            image.setText(key, reader.text(key));
    } else if (!reader.read(&image) || image.isNull()) {
        return Unexpected(ImageIOError::corrupt());
    }
    if (format != paint::ImageFormat::png)
        return image;
    return withoutMetadataChunks(std::move(image));
}

Expected<QByteArray, ImageIOError> encodeHeif(const QImage& image, const UprightMetadata* metadata)
{
    QImage rgba = image;
    const QColorSpace space = rgba.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        rgba.convertToColorSpace(QColorSpace::SRgb);
    rgba.convertTo(QImage::Format_RGBA8888_Premultiplied);
    if (rgba.isNull() || rgba.bytesPerLine() != qsizetype(rgba.width()) * 4)
        return Unexpected(ImageIOError::corrupt());
    return HeifCodec::encode(rgba.constBits(), rgba.width(), rgba.height(), metadata ? metadata->xmp() : QByteArray(),
                             metadata ? metadata->exif() : QByteArray());
}

Expected<QByteArray, ImageIOError> encodeWithQt(const QImage& image, paint::ImageFormat format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormatName(format));
    if (!writer.canWrite())
        return Unexpected(ImageIOError::writeUnsupported());
    if (format == paint::ImageFormat::jpeg)
        writer.setQuality(StoredImageIO::jpegQuality);
    if (format == paint::ImageFormat::tiff)
        writer.setCompression(1);  // LZW, lossless
    if (!writer.write(image))
        return Unexpected(writer.error() == QImageWriter::UnsupportedFormatError ? ImageIOError::writeUnsupported()
                                                                                 : ImageIOError::corrupt());
    buffer.close();
    return out;
}

}  // namespace

Expected<QImage, ImageIOError> StoredImageIO::read(const QByteArray& bytes, paint::ImageFormat format)
{
    // Foreign readers of untrusted data: nothing they throw leaves the layer.
    try {
        auto image = readStored(bytes, format);
        if (image && image->isNull())
            return Unexpected(ImageIOError::corrupt());
        if (image) {
            if (auto error = sizeError(image->width(), image->height()))
                return Unexpected(*error);
        }
        return image;
    } catch (...) {
        return Unexpected(ImageIOError::corrupt());
    }
}

Expected<QByteArray, ImageIOError> StoredImageIO::encode(const QImage& image, paint::ImageFormat format,
                                                         const UprightMetadata* metadata)
{
    if (!ImageFormatSupport::canWrite(format))
        return Unexpected(ImageIOError::writeUnsupported());
    if (image.isNull())
        return Unexpected(ImageIOError::corrupt());
    if (auto error = sizeError(image.width(), image.height()))
        return Unexpected(*error);
    try {
        if (format == paint::ImageFormat::heic && HeifCodec::canEncode())
            return encodeHeif(image, metadata);
        auto encoded = encodeWithQt(image, format);
        if (!encoded || !metadata)
            return encoded;
        if (format != paint::ImageFormat::png && format != paint::ImageFormat::jpeg
            && format != paint::ImageFormat::tiff)
            return encoded;
        // Metadata the file had is not dropped quietly: without it nothing is written.
        if (auto withMetadata = metadata->embeddedIn(*encoded, format))
            return std::move(*withMetadata);
        return Unexpected(ImageIOError::corrupt());
    } catch (...) {
        return Unexpected(ImageIOError::corrupt());
    }
}

}  // namespace qv::image
