#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QtGlobal>

#include "PaintCore/PixelBuffer.h"

namespace qv::paint {
class Canvas;
}

namespace qv::image {

/// An immutable snapshot of an image: width × height pixels, rows top to bottom, each R, G, B, A with straight
/// alpha in sRGB. The value that travels between the paint document and the tasks that decode and encode.
class PixelImage final {
public:
    /// Nothing unless both sides are at least 1, width × height × 4 fits 64 bits and `bytes` holds exactly that.
    static std::optional<PixelImage> make(qint64 width, qint64 height, std::vector<std::uint8_t> bytes);
    /// The same for a buffer of any kind, adopted without copying.
    static std::optional<PixelImage> adopt(qint64 width, qint64 height, paint::PixelBuffer bytes);
    /// A copy of the canvas's pixels.
    static PixelImage snapshot(const paint::Canvas& canvas);

    qint64 width() const { return m_width; }
    qint64 height() const { return m_height; }
    const paint::PixelBuffer& bytes() const { return m_bytes; }

    /// A new canvas holding a copy of these pixels.
    paint::Canvas makeCanvas() const;
    /// A canvas made of these very pixels, moved, not copied; the image keeps its size but no bytes.
    paint::Canvas takeCanvas() &&;
    /// The pixel bytes themselves, for a last user that converts them in place; the image keeps its size but
    /// no bytes.
    paint::PixelBuffer takeBytes() && { return std::move(m_bytes); }

    bool operator==(const PixelImage&) const = default;

private:
    PixelImage(qint64 width, qint64 height, paint::PixelBuffer bytes)
        : m_width(width), m_height(height), m_bytes(std::move(bytes))
    {
    }

    qint64 m_width = 1;
    qint64 m_height = 1;
    paint::PixelBuffer m_bytes;
};

}  // namespace qv::image
