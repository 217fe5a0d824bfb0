#include "PaintCore/RowMasks.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace qv::paint {

namespace {

// Chunks grow from 4 KiB to 16 KiB on the heap, then take 2 MiB of kept pages each (or as much as one band needs).
constexpr size_t kFirstChunkWords = 512;
constexpr size_t kLargestHeapChunkWords = 2048;
constexpr size_t kLargestChunkWords = size_t(2) << 17;
constexpr size_t kPagesFromBytes = size_t(32) << 10;

}  // namespace

RowMasks::RowMasks(RowMasks&& other) noexcept
    : m_bands(std::move(other.m_bands)), m_placed(std::exchange(other.m_placed, nullptr)),
      m_placedCount(std::exchange(other.m_placedCount, 0)), m_placedRoom(std::exchange(other.m_placedRoom, 0)),
      m_chunks(std::move(other.m_chunks)), m_bounds(std::exchange(other.m_bounds, PixelRect::empty))
{
    other.m_bands.clear();
    other.m_chunks.clear();
}

RowMasks& RowMasks::operator=(RowMasks&& other) noexcept
{
    if (this != &other) {
        m_bands = std::move(other.m_bands);
        other.m_bands.clear();
        m_placed = std::exchange(other.m_placed, nullptr);
        m_placedCount = std::exchange(other.m_placedCount, 0);
        m_placedRoom = std::exchange(other.m_placedRoom, 0);
        m_chunks = std::move(other.m_chunks);
        other.m_chunks.clear();
        m_bounds = std::exchange(other.m_bounds, PixelRect::empty);
    }
    return *this;
}

void RowMasks::push(qint64 top, qint64 height, std::span<const std::uint64_t> mask)
{
    size_t first = 0;
    size_t end = mask.size();
    while (first < end && mask[first] == 0)
        ++first;
    while (end > first && mask[end - 1] == 0)
        --end;
    if (first == end || height <= 0)
        return;
    const size_t count = end - first;
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < count) {
        size_t capacity = m_chunks.empty() ? kFirstChunkWords : m_chunks.back().capacity * 4;
        if (capacity > kLargestHeapChunkWords)
            capacity = kLargestChunkWords;
        addChunk(std::max(capacity, count));
    }
    Chunk& chunk = m_chunks.back();
    std::uint64_t* words = chunk.words() + chunk.used;
    std::copy_n(mask.begin() + qsizetype(first), count, words);
    chunk.used += count;
    pushBand({std::int32_t(top), std::int32_t(height), std::int32_t(first), std::int32_t(count), words});
    const qint64 left = qint64(first) * 64 + std::countr_zero(mask[first]);
    const qint64 right = qint64(end) * 64 - std::countl_zero(mask[end - 1]);
    const PixelRect band{left, top, right - left, height};
    m_bounds = size() == 1 ? band : m_bounds.united(band);
}

void RowMasks::pushBand(const Band& band)
{
    if (!m_placed) {
        m_bands.push_back(band);
        return;
    }
    if (m_placedCount < m_placedRoom) {
        m_placed[m_placedCount++] = band;
        return;
    }
    // Past the room placed: the list goes on in the heap.
    m_bands.assign(m_placed, m_placed + m_placedCount);
    m_bands.push_back(band);
    m_placed = nullptr;
    m_placedCount = m_placedRoom = 0;
}

size_t RowMasks::bandBytes(size_t bandRoom)
{
    return (bandRoom * sizeof(Band) + 63) / 64 * 64;
}

void RowMasks::reserve(size_t words)
{
    if (words > 0 && (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < words))
        addChunk(words);
}

void RowMasks::adopt(PixelPages block, size_t bandRoom)
{
    Chunk chunk;
    if (empty() && bandRoom > 0 && bandBytes(bandRoom) < block.size()) {
        chunk.offset = bandBytes(bandRoom);
        m_bands = {};
        m_placed = reinterpret_cast<Band*>(block.data());
        m_placedRoom = bandRoom;
        m_placedCount = 0;
    }
    chunk.capacity = (block.size() - chunk.offset) / sizeof(std::uint64_t);
    chunk.pages = std::move(block);
    m_chunks.push_back(std::move(chunk));
}

void RowMasks::addChunk(size_t capacity)
{
    Chunk chunk;
    // New memory costs by the page it touches, far less a byte in huge pages: from a few pages' worth on, those.
    if (capacity * sizeof(std::uint64_t) >= kPagesFromBytes) {
        chunk.pages = PixelPages(capacity * sizeof(std::uint64_t), false);
        capacity = chunk.pages.size() / sizeof(std::uint64_t);
    } else
        chunk.heap = std::make_unique_for_overwrite<std::uint64_t[]>(capacity);
    chunk.capacity = capacity;
    m_chunks.push_back(std::move(chunk));
}

void RowMasks::forEach(FunctionRef<void(const PixelRect&)> visit) const
{
    struct Run {
        qint64 begin, end, top;
    };
    std::vector<Run> open, next, runs;
    qint64 openBottom = 0;
    const auto close = [&](const Run& r) { visit(PixelRect{r.begin, r.top, r.end - r.begin, openBottom - r.top}); };
    for (const Band& band : bands()) {
        // The band's runs, joined across the ends of words.
        runs.clear();
        for (std::int32_t k = 0; k < band.count; ++k) {
            const qint64 base = (qint64(band.firstWord) + k) * 64;
            for (std::uint64_t m = band.words[k]; m != 0;) {
                const int start = std::countr_zero(m);
                const int length = std::countr_one(m >> start);
                if (!runs.empty() && runs.back().end == base + start)
                    runs.back().end += length;
                else
                    runs.push_back({base + start, base + start + length, band.top});
                m = start + length >= 64 ? 0 : m & (~std::uint64_t(0) << (start + length));
            }
        }
        if (band.top != openBottom) {
            for (const Run& r : open)
                close(r);
            open.clear();
        }
        // Both lists run left to right: a block goes on where the band holds exactly its run.
        next.clear();
        size_t i = 0;
        for (const Run& r : runs) {
            while (i < open.size() && open[i].begin < r.begin)
                close(open[i++]);
            if (i < open.size() && open[i].begin == r.begin && open[i].end == r.end) {
                next.push_back(open[i++]);
                continue;
            }
            if (i < open.size() && open[i].begin == r.begin)
                close(open[i++]);
            next.push_back(r);
        }
        while (i < open.size())
            close(open[i++]);
        std::swap(open, next);
        openBottom = qint64(band.top) + band.height;
    }
    for (const Run& r : open)
        close(r);
}

qint64 RowMasks::bytes() const
{
    qint64 sum = qint64(size() * sizeof(Band));
    for (const Chunk& chunk : m_chunks)
        sum += qint64(chunk.used * sizeof(std::uint64_t));
    return sum;
}

void RowMasks::shrinkToFit()
{
    if (!m_placed && m_bands.capacity() > m_bands.size() + m_bands.size() / 4)
        m_bands.shrink_to_fit();
    // The last chunk, when most of it is unused, gives the huge pages past its words back, in place: a copy to the
    // heap would touch as many new pages as its words take. What it keeps past its words is less than a huge page.
    if (m_chunks.empty() || m_chunks.back().heap || m_chunks.back().used * 4 > m_chunks.back().capacity)
        return;
    Chunk& last = m_chunks.back();
    last.pages.releaseBeyond(last.offset + last.used * sizeof(std::uint64_t));
    last.capacity = std::min(last.capacity, (last.pages.size() - last.offset) / sizeof(std::uint64_t));
}

}  // namespace qv::paint
