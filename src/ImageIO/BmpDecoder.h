#pragma once

#include <QByteArray>
#include <QImage>

#include "ImageIO/ImageIOError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::image {

/// BMP pixels read by our own code, since Qt's reader shifts narrow bit-field channels instead of scaling them,
/// refuses the 56-byte info header and misreads short OS/2 colour tables. Reads what `BmpHeader` reads: palette
/// rows of 1 ... 8 bits, 16-, 24- and 32-bit direct colour with or without bit fields, 8- and 4-bit runs; bottom-up
/// and top-down. Each bit-field channel becomes 8 bits as round(v × 255 / max); a file without an alpha mask is
/// opaque. Thread-safe, no state.
struct BmpDecoder {
    /// A straight-alpha RGBA8888 image. `corrupt` for headers that do not hold together or pixel rows the file
    /// lacks, `unsupportedFormat` for compressions read nowhere here (embedded JPEG or PNG, OS/2 Huffman),
    /// `tooLarge` beyond the pixel limit. Runs that pass a row's end are clipped; pixels no run reaches stay
    /// transparent.
    static Expected<QImage, ImageIOError> decode(const QByteArray& bytes);
};

}  // namespace qv::image
