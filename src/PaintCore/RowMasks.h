#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QtGlobal>

#include "PaintCore/FunctionRef.h"
#include "PaintCore/PixelPages.h"
#include "PaintCore/PixelRect.h"

namespace qv::paint {

/// Pixels of a canvas kept as one bit each, in bands of rows that hold the same pixels: a flood fill's region, a
/// few bits a pixel where its blocks would take bytes each (a maze has a block every few pixels). Each band keeps
/// the words of its mask from the first that has a bit to the last. Read front to back only. Main thread only, like
/// its owner.
class RowMasks final {
public:
    RowMasks() = default;
    RowMasks(RowMasks&& other) noexcept;
    RowMasks& operator=(RowMasks&& other) noexcept;
    RowMasks(const RowMasks&) = delete;
    RowMasks& operator=(const RowMasks&) = delete;

    /// Rows top … top + height − 1 hold the pixels whose bit is set in `mask` (bit x % 64 of word x / 64 for
    /// column x). A mask without a bit adds nothing.
    void push(qint64 top, qint64 height, std::span<const std::uint64_t> mask);

    /// Room for `words` more words of masks in one block.
    void reserve(size_t words);
    /// The next masks go into `block`, on for as long as it has room. While no band is kept yet, the block's start
    /// holds up to `bandRoom` bands first: pages already touched, where the heap would fault in new ones as the
    /// list grows (on a fill of a large canvas, a cost beside the sweep's own).
    void adopt(PixelPages block, size_t bandRoom = 0);
    /// Bytes of a block's start that `bandRoom` bands take in it.
    static size_t bandBytes(size_t bandRoom);

    /// The number of bands.
    size_t size() const { return bands().size(); }
    bool empty() const { return size() == 0; }
    /// The smallest rectangle holding every pixel; empty while there is none.
    PixelRect bounds() const { return m_bounds; }
    qint64 bytes() const;
    void shrinkToFit();

    /// Calls `visit(PixelRect)` for each block: a run of set bits of a band, as a rectangle of its rows, joined
    /// with the same run of the bands right below it. No two blocks could be one rectangle.
    void forEach(FunctionRef<void(const PixelRect&)> visit) const;

private:
    struct Band {
        std::int32_t top;
        std::int32_t height;
        std::int32_t firstWord;
        std::int32_t count;
        const std::uint64_t* words;
    };
    /// The words, in chunks that never move: under 32 KiB from the heap, larger ones from kept pages (a fill of a
    /// large canvas would otherwise fault in new pages one by one).
    void addChunk(size_t capacity);
    void pushBand(const Band& band);
    std::span<const Band> bands() const
    {
        return m_placed ? std::span<const Band>(m_placed, m_placedCount) : std::span<const Band>(m_bands);
    }
    struct Chunk {
        std::unique_ptr<std::uint64_t[]> heap;
        PixelPages pages;
        /// Bytes of the pages before the words: the bands placed there.
        size_t offset = 0;
        size_t capacity = 0;
        size_t used = 0;
        std::uint64_t* words() const
        {
            return heap ? heap.get() : reinterpret_cast<std::uint64_t*>(pages.data() + offset);
        }
    };

    std::vector<Band> m_bands;
    /// Bands placed at an adopted block's start instead of m_bands, as long as they fit.
    Band* m_placed = nullptr;
    size_t m_placedCount = 0;
    size_t m_placedRoom = 0;
    std::vector<Chunk> m_chunks;
    PixelRect m_bounds = PixelRect::empty;
};

}  // namespace qv::paint
