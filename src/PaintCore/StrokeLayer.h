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
    /// The window is kept in square tiles of canvas pixels, made on a pixel's first touch: a stroke pays for the
    /// pixels near its path, not for its window, and a growing window moves no pixel. A tile holds its pixels'
    /// masks, inner masks and originals; tiles come from runs of kept pages (`PixelPages`). Copies copy them.
    static constexpr qint64 kTileShift = 6;
    static constexpr qint64 kTileSide = qint64(1) << kTileShift;
    static constexpr size_t kTilePixels = size_t(kTileSide * kTileSide);
    struct Tile {
        std::uint16_t bits[kTilePixels];
        std::uint16_t innerBits[kTilePixels];
        RGBA original[kTilePixels];  // set where a mask bit is, otherwise not initialised
    };
    class TileStore {
    public:
        TileStore() = default;
        TileStore(const TileStore& other);
        TileStore& operator=(const TileStore& other);
        TileStore(TileStore&&) noexcept = default;
        TileStore& operator=(TileStore&&) noexcept = default;

        /// A new tile with clear masks, and its number.
        std::uint32_t make();
        Tile& operator[](std::uint32_t i) const { return m_runs[i / kTilesPerRun][i % kTilesPerRun]; }

    private:
        static constexpr std::uint32_t kTilesPerRun = std::uint32_t((size_t(2) << 20) / sizeof(Tile));
        std::vector<PixelPages> m_pages;
        std::vector<Tile*> m_runs;
        std::uint32_t m_count = 0;
    };

    /// The tile of a canvas pixel inside the window, or null when none has been made.
    Tile* tileAt(qint64 x, qint64 y) const;
    void ensureCovers(const PixelRect& rect, const PixelRect& within);
    static void mark(const std::vector<CoverageShape::Interval>& intervals, int subRow, int samples,
                     const PixelRect& rect, std::vector<std::uint16_t>& into);

    int m_samples;
    std::uint16_t m_full;
    PixelPoint m_origin;
    qint64 m_width = 0;
    qint64 m_height = 0;
    bool m_hasInner = false;  // until an inner shape is added, inner masks stay clear and are not read
    int m_reallocationCount = 0;
    TileStore m_tiles;
    /// Tile numbers + 1 (0: none yet) of the tiles that meet the window, row by row, from tile m_tileOrigin.
    std::vector<std::uint32_t> m_tileOf;
    PixelPoint m_tileOrigin;
    qint64 m_tileColumns = 0;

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
