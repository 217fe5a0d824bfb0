#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "PaintCore/CoverageShape.h"
#include "PaintCore/FunctionRef.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"

namespace qv::paint {

class Canvas;
class PaintUndoStack;

/// The coverage accumulator of one stroke. Per pixel of a window that grows with the stroke it keeps a mask of
/// the sub-samples covered so far and the pixel's value from before the stroke touched it; every repaint starts
/// from that value and the union mask, so overlapping pieces of one stroke never darken a pixel twice.
/// Sub-sample (row i, column k) of a pixel is bit i × samples + k.
class StrokeLayer final {
public:
    /// What a paint function gives for one pixel: its colour and the alpha it is painted with.
    struct Paint {
        RGBA color;
        std::uint8_t alpha = 255;
    };
    /// Decides the colour of pixel (x, y); nothing leaves it at its value from before the stroke. The flag says
    /// whether an inner shape covers any of its sub-samples.
    using PaintFunction = FunctionRef<std::optional<Paint>(qint64 x, qint64 y, bool touchesInner)>;

    /// `samples` per pixel axis, clamped into 1 ... 4.
    explicit StrokeLayer(int samples);

    int samples() const { return m_samples; }
    /// The mask with the lowest samples² bits set.
    std::uint16_t full() const { return m_full; }
    PixelPoint origin() const { return m_origin; }
    qint64 width() const { return m_width; }
    qint64 height() const { return m_height; }
    PixelRect window() const { return {m_origin.x, m_origin.y, m_width, m_height}; }
    /// How many times the window has been allocated.
    int reallocationCount() const { return m_reallocationCount; }
    /// The accumulated masks of a canvas pixel; 0 outside the window.
    std::uint16_t bitsAt(qint64 x, qint64 y) const;

    /// Adds one shape (and an optional inner one) to the stroke: every canvas pixel whose coverage grew is
    /// recorded in `undo` under `label`, row by row before the row is written, and repainted through `paint`.
    /// Returns the rectangle of the changed pixels, or PixelRect::empty.
    PixelRect add(const CoverageShape& shape, const CoverageShape* inner, Canvas& canvas, PaintUndoStack& undo,
                  const QString& label, PaintFunction paint);

private:
    /// Pixels that are not initialised when made; copies copy them.
    class PixelBuffer {
    public:
        PixelBuffer() = default;
        explicit PixelBuffer(size_t count)
            : m_bytes(std::make_unique_for_overwrite<std::uint8_t[]>(count * 4)), m_count(count)
        {
        }
        PixelBuffer(const PixelBuffer& other) : PixelBuffer(other.m_count)
        {
            if (m_count > 0)
                std::memcpy(m_bytes.get(), other.m_bytes.get(), m_count * 4);
        }
        PixelBuffer& operator=(const PixelBuffer& other)
        {
            if (this != &other)
                *this = PixelBuffer(other);
            return *this;
        }
        PixelBuffer(PixelBuffer&&) noexcept = default;
        PixelBuffer& operator=(PixelBuffer&&) noexcept = default;

        RGBA* data() const { return reinterpret_cast<RGBA*>(m_bytes.get()); }
        RGBA& operator[](size_t i) const { return data()[i]; }

    private:
        std::unique_ptr<std::uint8_t[]> m_bytes;
        size_t m_count = 0;
    };

    void ensureCovers(const PixelRect& rect, const PixelRect& within);
    static void mark(const std::vector<CoverageShape::Interval>& intervals, int subRow, int samples,
                     const PixelRect& rect, std::vector<std::uint16_t>& into);

    int m_samples;
    std::uint16_t m_full;
    PixelPoint m_origin;
    qint64 m_width = 0;
    qint64 m_height = 0;
    std::vector<std::uint16_t> m_bits;
    std::vector<std::uint16_t> m_innerBits;  // empty until an inner shape is added
    /// Not initialised where no mask bit is set: only a pixel's first touch gives it a value.
    PixelBuffer m_original;
    int m_reallocationCount = 0;

    // Scratch lists that keep their storage from row to row and call to call.
    std::vector<CoverageShape::Interval> m_intervals;
    std::vector<double> m_crossings;
    struct Change {
        qint64 x;
        RGBA color;
    };
    std::vector<Change> m_changes;
};

}  // namespace qv::paint
