#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "PaintCore/ImageFormat.h"

namespace qv::image {

/// What a file says about its picture beyond the size, read without decoding pixels: the camera, the EXIF
/// capture date's text, the colour profile's name, the colour model and the bits per sample. Absent where the
/// file states nothing readable; never throws.
struct ImageDescription {
    std::optional<QString> make;
    std::optional<QString> model;
    /// Exif.Photo.DateTimeOriginal as written ("yyyy:MM:dd HH:mm:ss" when well formed).
    std::optional<QString> dateTimeOriginal;
    /// The embedded ICC profile's description.
    std::optional<QString> profileName;
    /// "RGB" or "Gray".
    std::optional<QString> colourModel;
    std::optional<int> bitsPerSample;

    static ImageDescription read(const QByteArray& encoded, paint::ImageFormat format);
    /// The description of an ICC profile (its 'desc' tag, of type 'desc' or 'mluc'); none when the bytes are
    /// no profile or the tag lies outside them.
    static std::optional<QString> iccDescription(const QByteArray& profile);

    bool operator==(const ImageDescription&) const = default;
};

}  // namespace qv::image
