#pragma once

#include <optional>

#include <QByteArray>
#include <QtGlobal>

#include "PaintCore/ImageFormat.h"

namespace qv::image {

/// A file's metadata kept across an edit: one XMP packet, cleaned of every tag that describes the old stored
/// pixels (size, layout, colour encoding, orientation, digests) and of camera-raw development settings. Never
/// empty: no metadata is an absent value.
struct ImageMetadata {
    QByteArray xmp;

    /// What a save writes in place of the dropped tags.
    struct Overrides {
        quint32 orientation = 1;
        qint64 pixelXDimension = 0;
        qint64 pixelYDimension = 0;
        bool embedThumbnail = false;
        bool operator==(const Overrides&) const = default;
    };

    /// The kept metadata of an encoded file: its XMP, with its EXIF and IPTC tags mapped into XMP where the XMP
    /// does not already hold them. Never fails: nothing readable, or nothing worth keeping, gives nothing.
    static std::optional<ImageMetadata> read(const QByteArray& encoded, paint::ImageFormat format);
    /// The same from the raw blocks: an XMP packet, EXIF as TIFF-structured bytes, an IPTC-IIM block (any may
    /// be empty).
    static std::optional<ImageMetadata> fromBlocks(const QByteArray& xmpPacket, const QByteArray& exif = {},
                                                   const QByteArray& iptc = {});
    /// Orientation up, the new pixel size, no embedded thumbnail.
    static Overrides overrides(qint64 width, qint64 height);

    /// `encoded` (PNG, JPEG or TIFF) with the packet and the overrides written in; nothing when the format
    /// carries no metadata here or the packet cannot be read back, and the caller writes the plain bytes.
    static std::optional<QByteArray> embedded(const QByteArray& encoded, paint::ImageFormat format,
                                              const ImageMetadata& metadata, const Overrides& overrides);
    /// The overrides as an EXIF block (TIFF-structured, little-endian) for containers that take one.
    static QByteArray exifBlock(const Overrides& overrides);
    /// The packet parsed and checked; false when it is no XMP this library can read.
    static bool isReadablePacket(const QByteArray& xmp);

    /// The EXIF orientation (1 to 8) of an encoded file; 1 when it states none or another value. A HEIF's own
    /// transformations are not EXIF and do not count here.
    static quint16 orientation(const QByteArray& encoded, paint::ImageFormat format);

    /// Sets exiv2 up once per process (muted, the XMP toolkit locked); every use of exiv2 in the layer calls it
    /// first.
    static void initialiseExiv2();

    bool operator==(const ImageMetadata&) const = default;
};

}  // namespace qv::image
