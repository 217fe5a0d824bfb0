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
    /// The size a PNG's IHDR chunk or a BMP's info header states (a top-down BMP's height made positive);
    /// nothing for other formats or a header too short to say.
    static std::optional<Size> declaredSize(paint::ImageFormat format, const QByteArray& bytes);
    /// Bits per sample in a JPEG's first start-of-frame marker (8 for baseline files, 12 or 16 for others);
    /// nothing when the data is no JPEG or ends before that marker.
    static std::optional<int> jpegSamplePrecision(const QByteArray& bytes);
    /// False when an uncompressed BMP holds fewer pixel bytes than its header declares; true for anything else.
    static bool bmpPixelsComplete(const QByteArray& bytes);
    /// False when a JPEG ends before its end-of-image marker: its segments and entropy-coded data are walked
    /// from the start-of-image marker (whatever follows the end marker does not count). True for data that
    /// does not start as a JPEG.
    static bool jpegComplete(const QByteArray& bytes);
};

}  // namespace qv::image
