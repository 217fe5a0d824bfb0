#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QtGlobal>

#include "PaintCore/PixelPages.h"
#include "PaintCore/RGBA.h"

namespace qv::paint {

/// Storage for the saved pixels of one undo entry: blocks are handed out from a few large chunks, so a gesture
/// that saves hundreds of thousands of small runs makes a few dozen allocations, and the large chunks are
/// `PixelPages`, kept mapped between operations. A block never moves while the
/// arena lives (shrinkToFit() included: a reference names its chunk, not an address). Blocks are not
/// initialised. Main thread only, like the undo stack that owns it.
class PixelArena final {
public:
    /// A block: its chunk and its first pixel there.
    struct Ref {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
    };

    PixelArena() = default;
    PixelArena(PixelArena&&) noexcept = default;
    PixelArena& operator=(PixelArena&&) noexcept = default;
    PixelArena(const PixelArena&) = delete;
    PixelArena& operator=(const PixelArena&) = delete;

    /// A block of `count` pixels (at least 1 and at most one canvas of the suite's size limit).
    Ref allocate(qint64 count);
    RGBA* data(Ref ref) { return m_chunks[ref.chunk].pixels() + ref.offset; }
    const RGBA* data(Ref ref) const { return m_chunks[ref.chunk].pixels() + ref.offset; }

    /// Gives the unused end of the chunk that takes small blocks back to the heap.
    void shrinkToFit();

private:
    struct Chunk {
        // Small chunks from the heap, those of a megabyte and more from kept pages.
        std::unique_ptr<std::uint8_t[]> heap;
        PixelPages pages;
        qint64 capacity = 0;
        qint64 used = 0;
        RGBA* pixels() const { return reinterpret_cast<RGBA*>(heap ? heap.get() : pages.data()); }
        std::uint8_t* bytes() const { return heap ? heap.get() : pages.data(); }
    };
    static Chunk makeChunk(qint64 capacity);

    std::vector<Chunk> m_chunks;
    /// The chunk small blocks come from; past the end while there is none.
    size_t m_current = size_t(-1);
};

}  // namespace qv::paint
