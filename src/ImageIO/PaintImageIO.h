#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include "ImageFormats/ImageHeader.h"
#include "ImageIO/ImageIOError.h"
#include "ImageIO/ImageMetadata.h"
#include "ImageIO/JpegDecoder.h"
#include "ImageIO/PixelImage.h"
#include "PaintCore/ImageFormat.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::paint {
class Canvas;
}

namespace qv::image {

/// Decoding and encoding of the six formats (Qt's readers and writers; libheif for HEIC, exiv2 for metadata).
/// Stateless and thread-safe: decoding and encoding run in the paint program's tasks.
struct PaintImageIO {
    /// Width × height of every image read or written, at most.
    static constexpr qint64 maximumPixelCount = 100'000'000;
    /// The reader's allocation limit in MiB: the largest accepted image at 16 bits per channel (8 bytes a pixel),
    /// the widest form Qt's readers hand over for the formats read here.
    static constexpr int readerAllocationLimitMiB = int((maximumPixelCount * 8 + (1 << 20) - 1) >> 20);

    struct Decoded {
        PixelImage image;
        std::optional<ImageMetadata> metadata;
    };

    /// The first image of the data, upright, as straight-alpha sRGB. The declared size is checked before any
    /// pixel is decoded.
    static Expected<PixelImage, ImageIOError> decode(const QByteArray& bytes);
    static Expected<Decoded, ImageIOError> decodeWithMetadata(const QByteArray& bytes);
    /// A JPEG's stored pixels, decoded before the rest of the reading (see `PaintFile::prefetch`).
    using StoredJpeg = Expected<JpegDecoder::Pixels, ImageIOError>;
    /// As `decodeWithMetadata`, with `stored` the result of `JpegDecoder::decode` of the same bytes: taken in its
    /// place when the data is a JPEG that passes the checks before decoding, dropped otherwise.
    static Expected<Decoded, ImageIOError> decodeWithMetadata(const QByteArray& bytes, std::optional<StoredJpeg> stored);
    static Expected<paint::Canvas, ImageIOError> load(const QByteArray& bytes);
    /// The first image of the data fitted into `box` (never enlarged), upright, for showing small. The declared
    /// size is checked as `decode` checks it, before any pixel; then the reader decodes near the box where it can
    /// (JPEG's scaled decoding, a HEIF's embedded thumbnail when it has one) and the rest is scaled smoothly. The
    /// pixels keep the reader's form, converted to sRGB. Any failure of a reader, exceptions included, is an error.
    /// Where a fitted picture comes from: a HEIF's embedded thumbnail when it has one (whatever its size), or
    /// always the full image.
    enum class FittingSource { embeddedThumbnail, fullImage };
    static Expected<QImage, ImageIOError> decodeFitting(const QByteArray& bytes, QSize box,
                                                        FittingSource source = FittingSource::embeddedThumbnail);

    /// The pixel size the data states, as decoding checks it before any pixel is decoded: PNG's and BMP's headers
    /// by our own code, HEIF's primary image, otherwise Qt's reader under the allocation limit. Nothing when none
    /// can be read; the size is not yet judged against the limits.
    static std::optional<ImageHeader::Size> declaredSize(const QByteArray& bytes, paint::ImageFormat format);

    /// The format the data is in, judged by its content; unsupportedFormat for another image type, corrupt for
    /// data no reader recognises.
    static Expected<paint::ImageFormat, ImageIOError> detectFormat(const QByteArray& bytes);

    /// The image in the format: premultiplied, or flattened over white for JPEG at `quality` (0 ... 1; not
    /// finite means 1), with the metadata and the overrides when given and the format carries them.
    /// Taken by value: an image handed over with std::move is converted in its own buffer, without a copy.
    static Expected<QByteArray, ImageIOError> encode(PixelImage image, paint::ImageFormat format, double quality,
                                                     const std::optional<ImageMetadata>& metadata);
    static Expected<QByteArray, ImageIOError> save(const paint::Canvas& canvas, paint::ImageFormat format,
                                                   double quality, const std::optional<ImageMetadata>& metadata);

    /// Images in the file at `path`, at least 1 (also for a file that cannot be read).
    static int frameCount(const QString& path);
    static int frameCount(const QByteArray& bytes);

    /// The JPEG quality Qt's writer takes, 0 ... 100.
    static int qtQuality(double quality);
};

}  // namespace qv::image
