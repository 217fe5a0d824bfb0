#pragma once

#include <optional>

#include <QByteArray>
#include <QtGlobal>

#include "PaintCore/ImageFormat.h"

namespace qv::image {

/// What the headers of PNG and BMP files state, and whether BMP and JPEG files hold all they announce, read here
/// rather than through the decoders, which refuse some oversized headers outright (so the size would go
/// unreported) and fill what a file cut short lacks.
struct ImageHeader {
    struct Size {
        qint64 width = 0;
        qint64 height = 0;
    };
    /// Whole dots per inch in each direction; absent where the file states none, no length unit or zero.
    struct Resolution {
        std::optional<qint64> horizontal;
        std::optional<qint64> vertical;
        bool operator==(const Resolution&) const = default;
    };
    /// The size a PNG's IHDR chunk or a BMP's info header states (a top-down BMP's height made positive);
    /// nothing for other formats or a header too short to say.
    static std::optional<Size> declaredSize(paint::ImageFormat format, const QByteArray& bytes);
    /// Bits per sample in a JPEG's first start-of-frame marker (8 for baseline files, 12 or 16 for others);
    /// nothing when the data is no JPEG or ends before that marker.
    static std::optional<int> jpegSamplePrecision(const QByteArray& bytes);
    /// The resolution a PNG's pHYs chunk (dots per metre), a TIFF's first directory (XResolution and
    /// YResolution in ResolutionUnit, inches when it is missing), a JPEG's JFIF density (else its Exif
    /// directory, read as TIFF) or a BMP info header's pixels per metre states, converted to dots per inch and
    /// rounded, so that an image saved at a whole DPI reads back at it. Nothing is stated for other formats.
    static Resolution resolution(paint::ImageFormat format, const QByteArray& bytes);
    /// False when an uncompressed BMP holds fewer pixel bytes than its header declares; true for anything else.
    static bool bmpPixelsComplete(const QByteArray& bytes);
    /// False when a JPEG ends before its end-of-image marker: its segments and entropy-coded data are walked
    /// from the start-of-image marker (whatever follows the end marker does not count). True for data that
    /// does not start as a JPEG.
    static bool jpegComplete(const QByteArray& bytes);
};

}  // namespace qv::image
