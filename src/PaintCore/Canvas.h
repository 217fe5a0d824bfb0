#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "PaintCore/PixelBuffer.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"

namespace qv::paint {

/// The image being edited: a fixed size and one contiguous row-major buffer of r, g, b, a bytes, pixel (x, y)
/// at byte offset (y × width + x) × 4, no gaps between rows. Shared by reference (the document holds it in a
/// std::shared_ptr); a copy is made only by clone(). Reads outside the canvas give RGBA::clear, writes outside
/// do nothing, and region operations work on the part of their rectangle inside the canvas (the clip).
/// Used from one thread at a time.
class Canvas final {
public:
    /// max(1, width) × max(1, height) pixels of `fill`. Callers keep width × height within the suite's limit.
    Canvas(qint64 width, qint64 height, RGBA fill);
    /// Adopts `bytes` unchanged; nothing when a side is below 1 or the array is not width × height × 4 bytes.
    static std::optional<Canvas> fromBytes(qint64 width, qint64 height, std::vector<std::uint8_t> bytes);
    /// The same for a buffer of any kind, adopted without copying.
    static std::optional<Canvas> fromBuffer(qint64 width, qint64 height, PixelBuffer bytes);

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    /// A moved-from canvas is 0 × 0: every read gives clear, every write does nothing.
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;

    qint64 width() const { return m_width; }
    qint64 height() const { return m_height; }
    PixelRect bounds() const { return {0, 0, m_width, m_height}; }

    /// A copy of the whole buffer; later changes of the canvas do not reach it.
    std::vector<std::uint8_t> pixelBytes() const { return m_bytes.toVector(); }

    RGBA pixel(qint64 x, qint64 y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return RGBA::clear;
        RGBA c;
        std::memcpy(&c, m_bytes.data() + offset(x, y), 4);
        return c;
    }

    void setPixel(qint64 x, qint64 y, RGBA color)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        std::memcpy(m_bytes.data() + offset(x, y), &color, 4);
    }

    /// The pixel becomes color composited over it; nothing for coverage 0 or outside the canvas.
    void blend(qint64 x, qint64 y, RGBA color, int coverage);
    /// Every pixel of the clip becomes the colour (replaced, not blended).
    void fill(const PixelRect& rect, RGBA color);
    /// The clip's pixels, rows top to bottom; empty for an empty clip.
    std::vector<RGBA> copy(const PixelRect& rect) const;
    std::vector<std::uint8_t> copyBytes(const PixelRect& rect) const;
    /// Copies whole rows of the clip into `buffer` without gaps and returns the bytes written; a buffer shorter
    /// than the clip gets the top rows, one shorter than a row gets nothing.
    qint64 copyBytes(const PixelRect& rect, std::span<std::uint8_t> buffer) const;

    /// Calls `body` once with the buffer itself, without copying, and returns its result. `body` must not change
    /// the canvas nor keep the span.
    template <class F>
    decltype(auto) withUnsafePixelBytes(F&& body) const
    {
        return std::forward<F>(body)(std::span<const std::uint8_t>(m_bytes.data(), m_bytes.size()));
    }

    /// The same, writable, for work that changes pixels in place faster than the region operations do (a flood
    /// fill's runs, row by row). `body` must not keep the span.
    template <class F>
    decltype(auto) withUnsafeWritablePixelBytes(F&& body)
    {
        return std::forward<F>(body)(std::span<std::uint8_t>(m_bytes.data(), m_bytes.size()));
    }

    /// Writes a row-major block of `at.width` columns at `at` (replacing, never blending). Block positions off
    /// the canvas and surplus pixels are ignored; a short block stops at its first missing in-canvas element.
    void paste(std::span<const RGBA> pixels, const PixelRect& at);

    /// A new, independent canvas with an equal buffer.
    Canvas clone() const;
    bool snapshotEquals(const Canvas& other) const;

    /// Four bytes r, g, b, a per colour, in order.
    static std::vector<std::uint8_t> bytes(std::span<const RGBA> colors);

    /// An array of RGBA has the byte layout of a canvas row, so rows of pixels copy as one block.
    static constexpr bool rgbaIsPacked = true;

private:
    Canvas(qint64 width, qint64 height, PixelBuffer bytes);

    size_t offset(qint64 x, qint64 y) const { return size_t(y * m_width + x) * 4; }
    /// Left, top, right, bottom of the clip, or nothing when it is empty.
    struct Clip {
        qint64 left, top, right, bottom;
    };
    std::optional<Clip> clip(const PixelRect& rect) const;

    qint64 m_width = 0;
    qint64 m_height = 0;
    PixelBuffer m_bytes;
};

static_assert(!Canvas::rgbaIsPacked || (sizeof(RGBA) == 4 && alignof(RGBA) == 1),
              "block copies of pixel rows need RGBA to be exactly its four channel bytes");

}  // namespace qv::paint
