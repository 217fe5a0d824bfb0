#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>

#include "ImageIO/ImageIOError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::image {

/// PNG files that Qt's reader gets wrong, decoded through libpng: 16-bit truecolour with a tRNS colour key, whose
/// key Qt's reader applies to the wrong pixels. The key is compared with all 16 bits of each sample, as the format
/// defines it. Thread-safe, no state.
struct PngDecoder {
    /// Whether the data is such a PNG (its IHDR and a tRNS chunk before the image data say so); false for
    /// anything else, which Qt's reader decodes.
    static bool needed(const QByteArray& bytes);
    /// A straight-alpha RGBA64 image in the file's colour space (iCCP, sRGB or gAMA as Qt's reader takes them);
    /// `corrupt` for whatever libpng refuses.
    static Expected<QImage, ImageIOError> decode(const QByteArray& bytes);
};

}  // namespace qv::image
