#include "PaintCore/PackedRects.h"

#include <algorithm>

namespace qv::paint {

namespace {

// Chunks grow from 4 KiB to 64 KiB on the heap, below the size the C library maps on its own (a first touch per
// 4 KiB page), then take 2 MiB of kept pages each (one fault, or none once kept): a short list costs no huge page.
constexpr size_t kFirstRectChunk = 4096;
constexpr size_t kLargestHeapRectChunk = 65536;
constexpr size_t kLargestRectChunk = size_t(2) << 20;

}  // namespace

PackedRects& PackedRects::operator=(PackedRects&& other) noexcept
{
    if (this != &other) {
        m_chunks = std::move(other.m_chunks);
        other.m_chunks.clear();
        m_cursor = std::exchange(other.m_cursor, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_lastX = std::exchange(other.m_lastX, 0);
        m_lastY = std::exchange(other.m_lastY, 0);
        m_count = std::exchange(other.m_count, 0);
        m_bounds = std::exchange(other.m_bounds, PixelRect::empty);
    }
    return *this;
}

qint64 PackedRects::bytes() const
{
    qint64 sum = 0;
    for (size_t c = 0; c < m_chunks.size(); ++c)
        sum += qint64(c + 1 == m_chunks.size() ? size_t(m_cursor - m_chunks[c].bytes()) : m_chunks[c].used);
    return sum;
}

void PackedRects::grow()
{
    size_t capacity = kFirstRectChunk;
    if (!m_chunks.empty()) {
        Chunk& last = m_chunks.back();
        last.used = size_t(m_cursor - last.bytes());
        capacity = std::max(last.capacity * 4, kFirstRectChunk);
        if (capacity > kLargestHeapRectChunk)
            capacity = kLargestRectChunk;
    }
    Chunk chunk;
    if (capacity >= PixelPages::threshold)
        chunk.pages = PixelPages(capacity, false);
    else
        chunk.heap = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    chunk.capacity = capacity;
    m_cursor = chunk.bytes();
    m_end = m_cursor + capacity;
    m_chunks.push_back(std::move(chunk));
}

void PackedRects::shrinkToFit()
{
    if (m_chunks.empty() || m_chunks.back().heap)
        return;
    Chunk& last = m_chunks.back();
    const size_t used = size_t(m_cursor - last.bytes());
    if (used * 4 > last.capacity)
        return;
    Chunk exact;
    exact.heap = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<size_t>(used, 1));
    std::memcpy(exact.heap.get(), last.bytes(), used);
    exact.capacity = used;
    last = std::move(exact);
    m_cursor = last.bytes() + used;
    m_end = m_cursor;
}

}  // namespace qv::paint
