#pragma once

#include <QByteArray>
#include <QImage>

#include "ImageIO/ImageIOError.h"
#include "PaintCore/ImageFormat.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::image {

class UprightMetadata;

/// Pixels as a file stores them, for edits that move pixels without changing them (quarter turns, mirrors):
/// nothing is converted, so an image written back holds the same samples. Stateless and thread-safe.
struct StoredImageIO {
    /// The first image's stored pixels: no orientation applied, the reader's depth and colour space kept, and a
    /// PNG's text chunks as text keys (less the ones that hold EXIF, IPTC or XMP, which `UprightMetadata`
    /// carries). A HEIF's primary image comes with its own transformations applied: that is its stored picture
    /// as far as this layer can read it. The size is checked as `PaintImageIO::decode` checks it, before any
    /// pixel is decoded; any failure of a reader, exceptions included, is an error.
    static Expected<QImage, ImageIOError> read(const QByteArray& bytes, paint::ImageFormat format);

    /// The image in `format` (PNG, JPEG, BMP, TIFF and GIF through Qt's writers, HEIC through libheif), with its
    /// depth, colour space and text keys where the format keeps them, and the metadata when given and the
    /// format carries it. writeUnsupported for a format this system cannot write.
    static Expected<QByteArray, ImageIOError> encode(const QImage& image, paint::ImageFormat format,
                                                     const UprightMetadata* metadata);

    /// The quality a JPEG is written with: the file was a photo, and is written again only when it must be.
    static constexpr int jpegQuality = 92;
};

}  // namespace qv::image
