#include "ImageIO/PaintImageIO.h"

#include <cmath>
#include <cstring>
#include <future>
#include <limits>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include "ImageFormats/ImageFormatSupport.h"
#include "ImageFormats/ImageHeader.h"
#include "ImageIO/BmpDecoder.h"
#include "ImageIO/HeifCodec.h"
#include "ImageIO/ImageLimits.h"
#include "ImageIO/JpegDecoder.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/PixelConversion.h"
#include "ImageIO/PngDecoder.h"
#include "PaintCore/Canvas.h"

namespace qv::image {

namespace {

// Straight-alpha sRGB bytes of a decoded image, whatever form the reader handed over.
Expected<PixelImage, ImageIOError> straightImage(QImage image)
{
    if (image.isNull())
        return Unexpected(ImageIOError::corrupt());
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
        if (image.isNull())
            return Unexpected(ImageIOError::corrupt());
    }
    // An opaque image is its straight bytes already: one conversion into RGBA and one copy, without the division
    // pass of premultiplied pixels.
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGBA8888);
        if (image.isNull() || image.format() != QImage::Format_RGBA8888)
            return Unexpected(ImageIOError::corrupt());
        const qint64 rowBytes = qint64(image.width()) * 4;
        std::vector<std::uint8_t> bytes;
        bytes.reserve(std::size_t(rowBytes * image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
        auto made = PixelImage::make(image.width(), image.height(), std::move(bytes));
        if (!made)
            return Unexpected(ImageIOError::corrupt());
        return std::move(*made);
    }
    if (image.format() != QImage::Format_RGBA8888_Premultiplied)
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull() || image.format() != QImage::Format_RGBA8888_Premultiplied)
        return Unexpected(ImageIOError::corrupt());
    auto bytes = pixelconversion::straightFromPremultiplied(image.constBits(), image.width(), image.height(),
                                                            image.bytesPerLine());
    auto made = PixelImage::make(image.width(), image.height(), std::move(bytes));
    if (!made)
        return Unexpected(ImageIOError::corrupt());
    return std::move(*made);
}

// Every HEIF image item states its size; without one the size could not be checked before decoding.
std::optional<ImageIOError> heifHeaderError(const QByteArray& bytes)
{
    auto header = HeifCodec::header(bytes);
    if (!header)
        return header.error();
    if (!header->declaredSize)
        return ImageIOError::corrupt();
    return sizeError(header->declaredSize->width(), header->declaredSize->height());
}

Expected<PaintImageIO::Decoded, ImageIOError> decodeHeif(const QByteArray& bytes, bool wantMetadata)
{
    if (auto error = heifHeaderError(bytes))
        return Unexpected(*error);
    auto image = HeifCodec::decode(bytes);
    if (!image)
        return Unexpected(image.error());
    if (auto error = sizeError(image->width(), image->height()))
        return Unexpected(*error);
    std::optional<ImageMetadata> metadata;
    if (wantMetadata)
        metadata = ImageMetadata::read(bytes, paint::ImageFormat::heic);
    auto pixels = straightImage(std::move(*image));
    if (!pixels)
        return Unexpected(pixels.error());
    return PaintImageIO::Decoded{std::move(*pixels), std::move(metadata)};
}

// The stored image turned as Qt's auto-transform turns it: mirrored and flipped first, then a quarter turn.
QImage upright(QImage image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return image;
    image = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                           transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// BMP is always ours and PNG with a 16-bit colour key goes through libpng, where Qt's readers get the pixels wrong;
// the rest is Qt's, with the orientation applied.
Expected<QImage, ImageIOError> readImage(QImageReader& reader, paint::ImageFormat format, const QByteArray& bytes)
{
    if (format == paint::ImageFormat::bmp)
        return BmpDecoder::decode(bytes);
    // libjpeg's own verdict on the data: Qt's reader fills what is missing with grey and succeeds.
    if (format == paint::ImageFormat::jpeg) {
        const QSize target = reader.scaledSize();
        auto image = JpegDecoder::decodeImage(bytes, PaintImageIO::maximumPixelCount, target);
        if (!image)
            return image;
        // libjpeg's scales are powers of two: the rest, to the size asked for from the stored aspect, here.
        if (target.isValid() && image->size() != target) {
            const QColorSpace space = image->colorSpace();
            *image = image->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image->setColorSpace(space);
        }
        return upright(std::move(*image), reader.transformation());
    }
    if (format == paint::ImageFormat::png && PngDecoder::needed(bytes)) {
        auto image = PngDecoder::decode(bytes);
        if (image)
            *image = upright(std::move(*image), reader.transformation());
        return image;
    }
    reader.setAutoTransform(true);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return Unexpected(ImageIOError::corrupt());
    return image;
}

// A JPEG decoded straight into the canvas's layout; only a file in another colour space or stored turned goes
// through a converted copy.
Expected<PixelImage, ImageIOError> jpegPixelImage(JpegDecoder::Pixels pixels,
                                                  QImageIOHandler::Transformations transformation)
{
    const QColorSpace space =
        pixels.iccProfile.isEmpty() ? QColorSpace() : QColorSpace::fromIccProfile(pixels.iccProfile);
    const bool convert = space.isValid() && space != QColorSpace(QColorSpace::SRgb);
    if (!convert && transformation == QImageIOHandler::TransformationNone) {
        auto made = PixelImage::adopt(pixels.width, pixels.height, std::move(pixels.bytes));
        if (!made)
            return Unexpected(ImageIOError::corrupt());
        return std::move(*made);
    }
    if (pixels.width > std::numeric_limits<int>::max() || pixels.height > std::numeric_limits<int>::max())
        return Unexpected(ImageIOError::corrupt());
    QImage image(pixels.bytes.data(), int(pixels.width), int(pixels.height), qsizetype(pixels.width) * 4,
                 QImage::Format_RGBA8888);
    if (convert) {
        image.setColorSpace(space);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    image = upright(std::move(image), transformation);
    if (image.format() != QImage::Format_RGBA8888)
        image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull())
        return Unexpected(ImageIOError::corrupt());
    const qint64 width = image.width();
    const qint64 height = image.height();
    std::vector<std::uint8_t> bytes(std::size_t(width * height * 4));
    for (qint64 y = 0; y < height; ++y)
        std::memcpy(bytes.data() + y * width * 4, image.constScanLine(int(y)), std::size_t(width * 4));
    auto made = PixelImage::make(width, height, std::move(bytes));
    if (!made)
        return Unexpected(ImageIOError::corrupt());
    return std::move(*made);
}

Expected<PaintImageIO::Decoded, ImageIOError> decodeAny(const QByteArray& bytes, bool wantMetadata,
                                                        std::optional<PaintImageIO::StoredJpeg> stored = std::nullopt)
{
    auto format = PaintImageIO::detectFormat(bytes);
    if (!format)
        return Unexpected(format.error());
    if (*format == paint::ImageFormat::heic)
        return decodeHeif(bytes, wantMetadata);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(*format));
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(PaintImageIO::readerAllocationLimitMiB);
    // Qt's reader fills the rest of a JPEG that ends early with grey instead of failing; refused before Qt
    // reads anything, so that saving cannot overwrite the original with the filler.
    if (*format == paint::ImageFormat::jpeg && !ImageHeader::jpegComplete(bytes))
        return Unexpected(ImageIOError::corrupt());
    if (const auto declared = PaintImageIO::declaredSize(bytes, *format)) {
        if (auto error = sizeError(declared->width, declared->height))
            return Unexpected(*error);
    }
    // Qt's reader fills the missing rows of a short BMP instead of failing; saving would keep the filler.
    if (*format == paint::ImageFormat::bmp && !ImageHeader::bmpPixelsComplete(bytes))
        return Unexpected(ImageIOError::corrupt());
    std::optional<ImageMetadata> metadata;
    if (*format == paint::ImageFormat::jpeg) {
        // The metadata is read beside the pixels, which do not need it; waited for on every way out.
        std::future<std::optional<ImageMetadata>> metadataRead;
        if (wantMetadata)
            metadataRead = std::async(std::launch::async,
                                      [&bytes] { return ImageMetadata::read(bytes, paint::ImageFormat::jpeg); });
        auto decoded = stored ? std::move(*stored) : JpegDecoder::decode(bytes, PaintImageIO::maximumPixelCount);
        if (!decoded)
            return Unexpected(decoded.error());
        auto pixels = jpegPixelImage(std::move(*decoded), reader.transformation());
        if (!pixels)
            return Unexpected(pixels.error());
        if (auto error = sizeError(pixels->width(), pixels->height()))
            return Unexpected(*error);
        if (wantMetadata)
            metadata = metadataRead.get();
        return PaintImageIO::Decoded{std::move(*pixels), std::move(metadata)};
    }
    auto image = readImage(reader, *format, bytes);
    if (!image)
        return Unexpected(image.error());
    if (auto error = sizeError(image->width(), image->height()))
        return Unexpected(*error);
    if (wantMetadata)
        metadata = ImageMetadata::read(bytes, *format);
    auto pixels = straightImage(std::move(*image));
    if (!pixels)
        return Unexpected(pixels.error());
    return PaintImageIO::Decoded{std::move(*pixels), std::move(metadata)};
}

Expected<QByteArray, ImageIOError> encodeWithQt(const paint::PixelBuffer& prepared, qint64 width, qint64 height,
                                                paint::ImageFormat format, double quality)
{
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return Unexpected(ImageIOError::corrupt());
    const QImage::Format layout =
        format == paint::ImageFormat::jpeg ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888_Premultiplied;
    const QImage image(prepared.data(), int(width), int(height), qsizetype(width) * 4, layout);
    if (image.isNull())
        return Unexpected(ImageIOError::corrupt());
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormatName(format));
    if (!writer.canWrite())
        return Unexpected(ImageIOError::unsupportedFormat());
    if (format == paint::ImageFormat::jpeg)
        writer.setQuality(PaintImageIO::qtQuality(quality));
    if (!writer.write(image)) {
        if (writer.error() == QImageWriter::UnsupportedFormatError)
            return Unexpected(ImageIOError::unsupportedFormat());
        return Unexpected(ImageIOError::corrupt());
    }
    buffer.close();
    return out;
}

// The size fitting into the box with the aspect kept, at least one pixel a side; the size itself when it fits.
QSize fitted(QSize size, QSize box)
{
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    const QSize scaled = size.scaled(box, Qt::KeepAspectRatio);
    return QSize(std::max(1, scaled.width()), std::max(1, scaled.height()));
}

// Text chunks (a PNG's tEXt) stay with the picture: callers judge a file by them.
QImage fittedImage(QImage image, QSize box)
{
    const QSize target = fitted(image.size(), box);
    if (target != image.size()) {
        QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const QString& key : image.textKeys())
            scaled.setText(key, image.text(key));
        image = std::move(scaled);
    }
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

Expected<QImage, ImageIOError> decodeFittingHeif(const QByteArray& bytes, QSize box, PaintImageIO::FittingSource source)
{
    if (auto error = heifHeaderError(bytes))
        return Unexpected(*error);
    if (source == PaintImageIO::FittingSource::embeddedThumbnail) {
        if (auto thumbnail = HeifCodec::thumbnail(bytes, PaintImageIO::maximumPixelCount))
            return fittedImage(std::move(*thumbnail), box);
    }
    auto image = HeifCodec::decode(bytes);
    if (!image)
        return Unexpected(image.error());
    if (auto error = sizeError(image->width(), image->height()))
        return Unexpected(*error);
    return fittedImage(std::move(*image), box);
}

Expected<QImage, ImageIOError> decodeFittingAny(const QByteArray& bytes, QSize box, PaintImageIO::FittingSource source)
{
    if (box.width() < 1 || box.height() < 1)
        return Unexpected(ImageIOError::corrupt());
    // Every HEIF brand libheif decodes here (AVIF too), not only the HEIC the paint program opens.
    if (!HeifCodec::mimeType(bytes).isEmpty())
        return decodeFittingHeif(bytes, box, source);
    auto format = PaintImageIO::detectFormat(bytes);
    if (!format)
        return Unexpected(format.error());

    if (*format == paint::ImageFormat::jpeg && !ImageHeader::jpegComplete(bytes))
        return Unexpected(ImageIOError::corrupt());
    const auto declared = PaintImageIO::declaredSize(bytes, *format);
    if (declared) {
        if (auto error = sizeError(declared->width, declared->height))
            return Unexpected(*error);
    }
    if (*format == paint::ImageFormat::bmp && !ImageHeader::bmpPixelsComplete(bytes))
        return Unexpected(ImageIOError::corrupt());

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(*format));
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(PaintImageIO::readerAllocationLimitMiB);
    // The reader scales the stored image and turns it afterwards, so a quarter turn swaps the box's sides.
    if (declared && *format != paint::ImageFormat::bmp) {
        const QSize stored(int(declared->width), int(declared->height));
        const bool quarter = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize target = fitted(stored, quarter ? box.transposed() : box);
        if (target != stored)
            reader.setScaledSize(target);
    }
    auto image = readImage(reader, *format, bytes);
    if (!image)
        return Unexpected(image.error());
    if (auto error = sizeError(image->width(), image->height()))
        return Unexpected(*error);
    for (const QString& key : reader.textKeys())
        if (image->text(key).isEmpty())
            image->setText(key, reader.text(key));
    return fittedImage(std::move(*image), box);
}

}  // namespace

std::optional<ImageIOError> sizeError(qint64 width, qint64 height)
{
    if (width < 1 || height < 1)
        return ImageIOError::corrupt();
    if (width > std::numeric_limits<qint64>::max() / height || width * height > PaintImageIO::maximumPixelCount)
        return ImageIOError::tooLarge(width, height);
    return std::nullopt;
}

const char* qtFormatName(paint::ImageFormat format)
{
    switch (format) {
    case paint::ImageFormat::png:
        return "png";
    case paint::ImageFormat::jpeg:
        return "jpeg";
    case paint::ImageFormat::bmp:
        return "bmp";
    case paint::ImageFormat::tiff:
        return "tiff";
    case paint::ImageFormat::gif:
        return "gif";
    case paint::ImageFormat::heic:
        return "heic";
    }
    return "png";
}

std::optional<ImageHeader::Size> PaintImageIO::declaredSize(const QByteArray& bytes, paint::ImageFormat format)
{
    if (format == paint::ImageFormat::heic) {
        const auto header = HeifCodec::header(bytes);
        if (!header || !header->declaredSize)
            return std::nullopt;
        return ImageHeader::Size{header->declaredSize->width(), header->declaredSize->height()};
    }
    if (const auto declared = ImageHeader::declaredSize(format, bytes))
        return declared;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(format));
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(readerAllocationLimitMiB);
    if (const QSize size = reader.size(); size.isValid())
        return ImageHeader::Size{size.width(), size.height()};
    return std::nullopt;
}

Expected<paint::ImageFormat, ImageIOError> PaintImageIO::detectFormat(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return Unexpected(ImageIOError::corrupt());
    const QByteArray heif = HeifCodec::mimeType(bytes);
    if (!heif.isEmpty()) {
        const auto format = ImageFormatSupport::fromContentType(QString::fromLatin1(heif));
        if (format != paint::ImageFormat::heic)
            return Unexpected(ImageIOError::unsupportedFormat());
        return paint::ImageFormat::heic;
    }
    // The two signatures Qt's readers check, recognised here as they would be: asking Qt loads every image
    // plug-in in turn until one claims the content, which for a photo costs more than reading its header.
    if (bytes.startsWith("\xFF\xD8"))
        return paint::ImageFormat::jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return paint::ImageFormat::png;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray name = QImageReader::imageFormat(&buffer);
    if (name.isEmpty())
        return Unexpected(ImageIOError::corrupt());
    const auto format = paint::imageFormatForExtension(QString::fromLatin1(name));
    if (!format || *format == paint::ImageFormat::heic)
        return Unexpected(ImageIOError::unsupportedFormat());
    return *format;
}

Expected<PixelImage, ImageIOError> PaintImageIO::decode(const QByteArray& bytes)
{
    auto decoded = decodeAny(bytes, false);
    if (!decoded)
        return Unexpected(decoded.error());
    return std::move(decoded->image);
}

Expected<PaintImageIO::Decoded, ImageIOError> PaintImageIO::decodeWithMetadata(const QByteArray& bytes)
{
    return decodeAny(bytes, true);
}

Expected<PaintImageIO::Decoded, ImageIOError> PaintImageIO::decodeWithMetadata(const QByteArray& bytes,
                                                                            std::optional<StoredJpeg> stored)
{
    return decodeAny(bytes, true, std::move(stored));
}

Expected<QImage, ImageIOError> PaintImageIO::decodeFitting(const QByteArray& bytes, QSize box, FittingSource source)
{
    // Foreign readers of untrusted data: nothing they throw leaves the layer.
    try {
        return decodeFittingAny(bytes, box, source);
    } catch (...) {
        return Unexpected(ImageIOError::corrupt());
    }
}

Expected<paint::Canvas, ImageIOError> PaintImageIO::load(const QByteArray& bytes)
{
    auto decoded = decodeAny(bytes, false);
    if (!decoded)
        return Unexpected(decoded.error());
    return std::move(decoded->image).takeCanvas();
}

int PaintImageIO::qtQuality(double quality)
{
    if (!std::isfinite(quality))
        return 100;
    return int(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));
}

Expected<QByteArray, ImageIOError> PaintImageIO::encode(PixelImage image, paint::ImageFormat format, double quality,
                                                        const std::optional<ImageMetadata>& metadata)
{
    if ((format == paint::ImageFormat::gif || format == paint::ImageFormat::heic)
        && !ImageFormatSupport::canWrite(format))
        return Unexpected(ImageIOError::writeUnsupported());
    if (image.width() <= 0 || image.height() <= 0)
        return Unexpected(ImageIOError::corrupt());
    if (auto error = sizeError(image.width(), image.height()))
        return Unexpected(*error);

    const qint64 width = image.width();
    const qint64 height = image.height();
    // The image is this call's own (a caller's copy, or handed over): prepared in its buffer.
    paint::PixelBuffer prepared = std::move(image).takeBytes();
    if (format == paint::ImageFormat::jpeg)
        pixelconversion::flattenOverWhite(prepared);
    else
        pixelconversion::premultiply(prepared);
    const auto overrides = ImageMetadata::overrides(width, height);

    if (format == paint::ImageFormat::heic && HeifCodec::canEncode()) {
        const bool withMetadata = metadata && ImageMetadata::isReadablePacket(metadata->xmp);
        return HeifCodec::encode(prepared.data(), width, height, withMetadata ? metadata->xmp : QByteArray(),
                                 withMetadata ? ImageMetadata::exifBlock(overrides) : QByteArray());
    }
    auto encoded = encodeWithQt(prepared, width, height, format, quality);
    if (!encoded || !metadata)
        return encoded;
    if (auto withMetadata = ImageMetadata::embedded(*encoded, format, *metadata, overrides))
        return std::move(*withMetadata);
    return encoded;
}

Expected<QByteArray, ImageIOError> PaintImageIO::save(const paint::Canvas& canvas, paint::ImageFormat format,
                                                      double quality, const std::optional<ImageMetadata>& metadata)
{
    return encode(PixelImage::snapshot(canvas), format, quality, metadata);
}

int PaintImageIO::frameCount(const QByteArray& bytes)
{
    int count = 0;
    if (!HeifCodec::mimeType(bytes).isEmpty()) {
        count = HeifCodec::imageCount(bytes);
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        count = reader.imageCount();
    }
    return count < 2 ? 1 : count;
}

int PaintImageIO::frameCount(const QString& path)
{
    auto bytes = PaintFile::readBytes(path);
    return bytes ? frameCount(*bytes) : 1;
}

}  // namespace qv::image
