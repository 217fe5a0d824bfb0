#pragma once

#include <optional>

#include <QByteArray>

#include "PaintCore/ImageFormat.h"

namespace qv::image {

/// A file's metadata as it stands, less exactly what describes the stored pixels' orientation and size (EXIF
/// Orientation, PixelXDimension and PixelYDimension; XMP tiff:Orientation, tiff:ImageWidth, tiff:ImageLength,
/// exif:PixelXDimension and exif:PixelYDimension): what a picture turned and stored anew keeps. Unlike
/// `ImageMetadata::read`, nothing else is dropped or merged. Never empty: no metadata is an absent value.
class UprightMetadata {
public:
    /// The metadata of an encoded file; nothing when it has none or exiv2 cannot read it.
    static std::optional<UprightMetadata> read(const QByteArray& encoded, paint::ImageFormat format);

    /// `encoded` (PNG, JPEG or TIFF) with the metadata written in; nothing when the format carries none here or
    /// exiv2 fails, and the caller keeps the plain bytes.
    std::optional<QByteArray> embeddedIn(const QByteArray& encoded, paint::ImageFormat format) const;

    /// For containers that take the blocks themselves (HEIF): the XMP packet, and EXIF as TIFF-structured
    /// bytes; either may be empty.
    const QByteArray& xmp() const { return m_xmp; }
    const QByteArray& exif() const { return m_exif; }

private:
    QByteArray m_exif;
    QByteArray m_xmp;
    QByteArray m_iptc;
    QByteArray m_comment;
};

}  // namespace qv::image
