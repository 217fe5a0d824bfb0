#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "ImageIO/ImageIOError.h"
#include "PaintCore/PixelBuffer.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::image {

/// JPEG files decoded through libjpeg itself, so that its verdict on the data counts: a file whose entropy-coded
/// data ends early, runs into a marker or holds codes that do not decode (libjpeg warns and fills the rest) is
/// `corrupt`, never a picture with filler. 12-bit files are `unsupportedFormat`. Thread-safe, no state.
struct JpegDecoder {
    /// Stored pixels, rows top to bottom, R G B A with alpha 255, tightly packed; no orientation applied.
    struct Pixels {
        qint64 width = 0;
        qint64 height = 0;
        paint::PixelBuffer bytes;
        /// The embedded ICC profile, empty when there is none.
        QByteArray iccProfile;
    };

    /// The whole image at full size in the canvas's own layout (straight RGBA), decoded once into its final
    /// buffer. More than `maximumPixels` pixels is `tooLarge`.
    static Expected<Pixels, ImageIOError> decode(const QByteArray& bytes, qint64 maximumPixels);
    /// The stored image at the smallest of libjpeg's scales (1, 1/2, 1/4, 1/8) that still covers `atLeast`
    /// (full size for an empty size): Grayscale8 for a grey file, RGBX8888 otherwise, with the file's colour
    /// space; no orientation applied.
    static Expected<QImage, ImageIOError> decodeImage(const QByteArray& bytes, qint64 maximumPixels,
                                                      QSize atLeast = {});
};

}  // namespace qv::image
