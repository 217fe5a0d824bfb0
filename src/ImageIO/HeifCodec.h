#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "ImageIO/ImageIOError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::image {

/// The HEIF container through libheif: recognising it, its declared size, decoding the primary image with its
/// transformations applied, its metadata blocks, and encoding HEVC. libheif is opened at the first HEIF file; where
/// it is missing, that is logged once and nothing decodes (unsupported format) or encodes. Nothing here throws.
struct HeifCodec {
    /// The MIME type the data's file-type box names ("image/heic", "image/avif" ...); empty when it is no HEIF.
    static QByteArray mimeType(const QByteArray& bytes);

    struct Header {
        /// The stored size of the primary image (before rotation); absent when the file states none or a zero
        /// size.
        std::optional<QSize> declaredSize;
    };
    /// Opens the container and reads the primary image's header; corrupt when that fails, unsupported format
    /// without libheif.
    static Expected<Header, ImageIOError> header(const QByteArray& bytes);
    /// The primary image upright, 8 bits per channel, with its colour profile attached when it has one.
    /// Call after header() accepted the size.
    static Expected<QImage, ImageIOError> decode(const QByteArray& bytes);

    /// The primary image's first embedded thumbnail, upright, when it has one whose stated size is at most
    /// `maximumPixelCount` pixels and which decodes; nothing otherwise, so the caller decodes the image itself.
    static std::optional<QImage> thumbnail(const QByteArray& bytes, qint64 maximumPixelCount);

    struct MetadataBlocks {
        QByteArray xmp;
        /// TIFF-structured, the container's offset field removed.
        QByteArray exif;
    };
    static MetadataBlocks metadataBlocks(const QByteArray& bytes);

    /// Top-level images in the file; 0 when it cannot be read.
    static int imageCount(const QByteArray& bytes);

    /// Whether libheif is here and has an HEVC encoder.
    static bool canEncode();
    /// Premultiplied RGBA bytes as HEIC, with an XMP packet and an EXIF block when given.
    static Expected<QByteArray, ImageIOError> encode(const std::uint8_t* premultiplied, qint64 width, qint64 height,
                                                     const QByteArray& xmp, const QByteArray& exif);
};

}  // namespace qv::image
