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
    RowMasks(RowMasks&&) noexcept = default;
    RowMasks& operator=(RowMasks&&) noexcept = default;
    RowMasks(const RowMasks&) = delete;
    RowMasks& operator=(const RowMasks&) = delete;

    /// Rows top … top + height − 1 hold the pixels whose bit is set in `mask` (bit x % 64 of word x / 64 for
    /// column x). A mask without a bit adds nothing.
    void push(qint64 top, qint64 height, std::span<const std::uint64_t> mask);

    /// Room for `words` more words of masks in one block.
    void reserve(size_t words);
    /// The next masks go into `block` from its start, on for as long as it has room.
    void adopt(PixelPages block);

    /// The number of bands.
    size_t size() const { return m_bands.size(); }
    bool empty() const { return m_bands.empty(); }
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
    struct Chunk {
        std::unique_ptr<std::uint64_t[]> heap;
        PixelPages pages;
        size_t capacity = 0;
        size_t used = 0;
        std::uint64_t* words() const { return heap ? heap.get() : reinterpret_cast<std::uint64_t*>(pages.data()); }
    };

    std::vector<Band> m_bands;
    std::vector<Chunk> m_chunks;
    PixelRect m_bounds = PixelRect::empty;
};

}  // namespace qv::paint
