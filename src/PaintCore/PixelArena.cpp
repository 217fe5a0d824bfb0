#include "PaintCore/PixelArena.h"

#include <algorithm>
#include <cstring>

namespace qv::paint {

namespace {

// Chunks grow from 16 KiB to 2 MiB; a block above a sixteenth of the largest gets a chunk of its own, so the end a
// full chunk leaves unused stays small against what the chunks hold.
constexpr qint64 kFirstChunk = 4096;
constexpr qint64 kLargestChunk = 524'288;
constexpr qint64 kOwnChunk = kLargestChunk / 16;

}  // namespace

static_assert(sizeof(RGBA) == 4 && alignof(RGBA) == 1, "pixels are stored as their four bytes");

PixelArena::Chunk PixelArena::makeChunk(qint64 capacity)
{
    const size_t bytes = size_t(capacity) * 4;
    Chunk chunk;
    if (bytes >= PixelPages::threshold)
        chunk.pages = PixelPages(bytes, false);
    else
        chunk.heap = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    chunk.capacity = capacity;
    return chunk;
}

PixelArena::Ref PixelArena::allocate(qint64 count)
{
    count = std::max<qint64>(1, count);
    if (count > kOwnChunk) {
        m_chunks.push_back(makeChunk(count));
        m_chunks.back().used = count;
        return {std::uint32_t(m_chunks.size() - 1), 0};
    }
    if (m_current >= m_chunks.size() || m_chunks[m_current].capacity - m_chunks[m_current].used < count) {
        const qint64 previous = m_current < m_chunks.size() ? m_chunks[m_current].capacity : kFirstChunk / 2;
        m_chunks.push_back(makeChunk(std::min(kLargestChunk, std::max(previous * 2, 8 * count))));
        m_current = m_chunks.size() - 1;
    }
    Chunk& chunk = m_chunks[m_current];
    const Ref ref{std::uint32_t(m_current), std::uint32_t(chunk.used)};
    chunk.used += count;
    return ref;
}

void PixelArena::shrinkToFit()
{
    if (m_current >= m_chunks.size())
        return;
    Chunk& chunk = m_chunks[m_current];
    if (chunk.used == chunk.capacity)
        return;
    Chunk exact = makeChunk(std::max<qint64>(1, chunk.used));
    std::memcpy(exact.bytes(), chunk.bytes(), size_t(chunk.used) * 4);
    exact.used = chunk.used;
    chunk = std::move(exact);
}

}  // namespace qv::paint
