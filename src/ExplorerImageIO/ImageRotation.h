#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "PaintCore/ImageFormat.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

/// Turns an image file on disk by quarter turns, in place. JPEG and HEIF change only their orientation where
/// their structure allows it; everything else the image layer can write, and those when they cannot, is turned
/// pixel by pixel (nothing resampled) and written again in its own format with its orientation upright and its
/// other metadata kept. The new bytes replace the file through the document writer, so a failure leaves the old
/// file whole. Blocking; run off the main thread.
class ImageRotation final {
public:
    ImageRotation() = delete;

    /// The file cannot be turned: no image, a format the layer cannot write, or a picture that cannot be decoded
    /// or encoded. The file is untouched.
    struct Unsupported {
        bool operator==(const Unsupported&) const = default;
    };
    /// Unsupported, or the file error of reading or replacing the file (domain "documents", the errno).
    using Error = std::variant<Unsupported, SuiteError>;

    /// How the stored pixels map onto the displayed picture (y pointing down, about the centre):
    /// x' = a·x + b·y, y' = c·x + d·y.
    struct Orientation {
        int a = 1, b = 0, c = 0, d = 1;

        /// The matrix of an EXIF value; upright for anything but 1 to 8.
        static Orientation fromExif(std::uint32_t value);
        /// The EXIF value of the matrix; 1 when none matches.
        std::uint16_t exif() const;
        /// The displayed picture a quarter turn further clockwise.
        Orientation turnedClockwise() const;
        /// Turned by `quarterTurns` (negative: counter-clockwise).
        Orientation turned(qint64 quarterTurns) const;

        bool operator==(const Orientation&) const = default;
    };
    /// EXIF values 1 to 8 and their matrices.
    static const std::array<Orientation, 8> table;

    /// A positive count turns the picture as displayed clockwise. A multiple of four returns at once, without
    /// touching the file.
    [[nodiscard]] static Expected<void, Error> rotate(const QString& path, qint64 quarterTurns);

    /// The orientation the content's picture is displayed with, as an EXIF value: a JPEG's (or other file's)
    /// EXIF tag, a HEIF's rotation property (1 for a mirrored item). 1 when it states none.
    static std::uint16_t orientationOf(const QByteArray& content, paint::ImageFormat format);

    /// The stored pixels moved through the orientation: exact, the side lengths swapped by a quarter turn.
    static QImage render(const QImage& stored, Orientation orientation);
};

}  // namespace qv::explorer
