#pragma once

#include <optional>
#include <variant>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "ImageIO/ImageIOError.h"
#include "ImageIO/ImageMetadata.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PixelImage.h"
#include "PaintCore/ImageFormat.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::paint {
class Canvas;
}

namespace qv::image {

/// An image error, or a file error (domain "documents", the errno, a log text naming the file).
using PaintFileError = std::variant<ImageIOError, SuiteError>;

/// Whole image files by path. Reads take the file into memory first; writes go through the core's document
/// file writer (atomic, through links, keeping the mode).
struct PaintFile {
    struct Document {
        PixelImage image;
        std::optional<ImageMetadata> metadata;
    };

    [[nodiscard]] static Expected<Document, PaintFileError> readDocument(const QString& path);
    /// The part of `readDocument` that needs neither Qt's image plug-ins nor any Qt object, so that it may run
    /// on a thread of its own while the application object is made: the file's bytes and, for data that starts
    /// as a complete JPEG does, its stored pixels.
    struct Prefetched {
        Expected<QByteArray, SuiteError> bytes;
        std::optional<PaintImageIO::StoredJpeg> storedJpeg;
    };
    [[nodiscard]] static Prefetched prefetch(const QString& path);
    /// `readDocument` finished from what `prefetch` read: the same result, errors included.
    [[nodiscard]] static Expected<Document, PaintFileError> readDocument(Prefetched prefetched);
    [[nodiscard]] static Expected<PixelImage, PaintFileError> readImage(const QString& path);
    [[nodiscard]] static Expected<paint::Canvas, PaintFileError> read(const QString& path);
    /// `PaintImageIO::decodeFitting` of the file's bytes: a small picture of the image for showing.
    [[nodiscard]] static Expected<QImage, PaintFileError> readFitting(const QString& path, QSize box);

    /// Writes the image in `format`, whatever the path's extension says (a document saved in place keeps its
    /// own format even when its name has no extension). Nothing is written when encoding fails. An image handed
    /// over with std::move is encoded without a copy of its pixels.
    [[nodiscard]] static Expected<void, PaintFileError> write(PixelImage image, const QString& path,
                                                              paint::ImageFormat format, double quality,
                                                              const std::optional<ImageMetadata>& metadata);
    [[nodiscard]] static Expected<void, PaintFileError> write(const paint::Canvas& canvas, const QString& path,
                                                              paint::ImageFormat format, double quality);

    /// The most bytes an image file may hold: the largest image the pixel limit accepts at 16 bits per channel
    /// with one byte of row framing a pixel (a one-pixel-wide PNG's filter bytes), plus 64 MiB of metadata.
    static constexpr qint64 maximumFileSize = PaintImageIO::maximumPixelCount * 9 + (qint64(64) << 20);

    /// The bytes of a regular file. Anything else (a folder, a pipe, a device) is refused without reading, so
    /// opening one can neither block nor run without end. A file over `limit` bytes is refused with EFBIG,
    /// by its stated size before any byte is read and again while reading (a file that grew, or a file that
    /// states no size), so memory stays bounded by the limit.
    [[nodiscard]] static Expected<QByteArray, SuiteError> readBytes(const QString& path,
                                                                    qint64 limit = maximumFileSize);
};

}  // namespace qv::image
