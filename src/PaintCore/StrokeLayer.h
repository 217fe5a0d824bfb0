#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "PaintCore/CoverageShape.h"
#include "PaintCore/FunctionRef.h"
#include "PaintCore/PixelPages.h"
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
    /// Elements of a window's buffers: large ones on kept pages (`PixelPages`), so that a stroke across a fresh
    /// picture takes its memory in huge pages, and a later stroke finds it mapped. Zeroed when asked, else not
    /// initialised; copies copy them.
    template <class T, bool zeroed>
    class WindowBuffer {
    public:
        WindowBuffer() = default;
        explicit WindowBuffer(size_t count) : m_count(count)
        {
            if (count * sizeof(T) >= PixelPages::threshold) {
                m_pages = PixelPages(count * sizeof(T), zeroed);
                m_data = reinterpret_cast<T*>(m_pages.data());
            } else if (count > 0) {
                m_heap = zeroed ? std::make_unique<std::uint8_t[]>(count * sizeof(T))
                                : std::make_unique_for_overwrite<std::uint8_t[]>(count * sizeof(T));
                m_data = reinterpret_cast<T*>(m_heap.get());
            }
        }
        WindowBuffer(const WindowBuffer& other) : WindowBuffer(other.m_count)
        {
            if (m_count > 0)
                std::memcpy(static_cast<void*>(m_data), other.m_data, m_count * sizeof(T));
        }
        WindowBuffer& operator=(const WindowBuffer& other)
        {
            if (this != &other)
                *this = WindowBuffer(other);
            return *this;
        }
        WindowBuffer(WindowBuffer&& other) noexcept { *this = std::move(other); }
        WindowBuffer& operator=(WindowBuffer&& other) noexcept
        {
            if (this != &other) {
                m_heap = std::move(other.m_heap);
                m_pages = std::move(other.m_pages);
                m_data = std::exchange(other.m_data, nullptr);
                m_count = std::exchange(other.m_count, 0);
            }
            return *this;
        }

        T* data() const { return m_data; }
        T& operator[](size_t i) const { return m_data[i]; }
        size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }

    private:
        std::unique_ptr<std::uint8_t[]> m_heap;
        PixelPages m_pages;
        T* m_data = nullptr;
        size_t m_count = 0;
    };
    using PixelBuffer = WindowBuffer<RGBA, false>;
    using MaskBuffer = WindowBuffer<std::uint16_t, true>;

    void ensureCovers(const PixelRect& rect, const PixelRect& within);
    static void mark(const std::vector<CoverageShape::Interval>& intervals, int subRow, int samples,
                     const PixelRect& rect, std::vector<std::uint16_t>& into);

    int m_samples;
    std::uint16_t m_full;
    PixelPoint m_origin;
    qint64 m_width = 0;
    qint64 m_height = 0;
    MaskBuffer m_bits;
    MaskBuffer m_innerBits;  // empty until an inner shape is added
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
