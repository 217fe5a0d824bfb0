#include "PaintCore/PixelArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace qv::paint {

namespace {

// Chunks grow from 16 KiB to 2 MiB; a block above a sixteenth of the largest gets a chunk of its own, so the end a
// full chunk leaves unused stays small against what the chunks hold.
constexpr qint64 kFirstChunk = 4096;
constexpr qint64 kLargestChunk = 524'288;
constexpr qint64 kOwnChunk = kLargestChunk / 16;

// Chunks of a megabyte and more come from mapped runs of whole huge pages, kept for reuse between operations.
constexpr size_t kPage = size_t(2) << 20;
constexpr size_t kPooledFrom = size_t(1) << 20;
// A new mapping is reserved at least this large, then split: untouched pages cost nothing.
constexpr size_t kReserve = size_t(64) << 20;
// Idle runs past this many bytes go back to the kernel.
constexpr size_t kIdleCap = size_t(256) << 20;

size_t roundedToPages(size_t bytes)
{
    return (bytes + kPage - 1) / kPage * kPage;
}

/// The mapped runs undo storage reuses, process-wide: a first operation faults its pages in as huge pages (one
/// fault and one clearing per 2 MiB instead of per 4 KiB), later ones find them mapped and written already.
class UndoPagePool final {
public:
    static UndoPagePool& instance()
    {
        static UndoPagePool pool;
        return pool;
    }

    std::uint8_t* take(size_t bytes)
    {
        {
            const std::lock_guard lock(m_mutex);
            // The smallest idle run that holds it; what it has beyond stays idle.
            auto best = m_idle.end();
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
                if (it->bytes >= bytes && (best == m_idle.end() || it->bytes < best->bytes))
                    best = it;
            if (best != m_idle.end()) {
                std::uint8_t* start = best->start;
                if (best->bytes == bytes) {
                    m_idle.erase(best);
                } else {
                    best->start += bytes;
                    best->bytes -= bytes;
                }
                m_idleBytes -= bytes;
                return start;
            }
        }
        const size_t reserve = std::max(bytes, kReserve);
        std::uint8_t* start = map(reserve);
        if (!start)
            return nullptr;
        if (reserve > bytes)
            give(start + bytes, reserve - bytes);
        return start;
    }

    void give(std::uint8_t* start, size_t bytes)
    {
        const std::lock_guard lock(m_mutex);
        m_idle.push_back({start, bytes});
        m_idleBytes += bytes;
        while (m_idleBytes > kIdleCap && !m_idle.empty())
            dropLargest();
    }

    void releaseIdle()
    {
        const std::lock_guard lock(m_mutex);
        while (!m_idle.empty())
            dropLargest();
    }

private:
    struct Run {
        std::uint8_t* start;
        size_t bytes;
    };

    // A run aligned to the huge page, asked to be backed by huge pages where the kernel allows it.
    static std::uint8_t* map(size_t bytes)
    {
        void* raw = mmap(nullptr, bytes + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        auto* base = static_cast<std::uint8_t*>(raw);
        auto* start = reinterpret_cast<std::uint8_t*>((reinterpret_cast<uintptr_t>(base) + kPage - 1) & ~(kPage - 1));
        if (start > base)
            munmap(base, size_t(start - base));
        if (const size_t tail = size_t(base + bytes + kPage - (start + bytes)); tail > 0)
            munmap(start + bytes, tail);
        madvise(start, bytes, MADV_HUGEPAGE);
        return start;
    }

    void dropLargest()
    {
        const auto largest = std::max_element(m_idle.begin(), m_idle.end(),
                                              [](const Run& a, const Run& b) { return a.bytes < b.bytes; });
        munmap(largest->start, largest->bytes);
        m_idleBytes -= largest->bytes;
        m_idle.erase(largest);
    }

    std::mutex m_mutex;
    std::vector<Run> m_idle;
    size_t m_idleBytes = 0;
};

}  // namespace

static_assert(sizeof(RGBA) == 4 && alignof(RGBA) == 1, "pixels are stored as their four bytes");

void PixelArena::ChunkRelease::operator()(std::uint8_t* bytes) const
{
    if (pooledBytes > 0)
        UndoPagePool::instance().give(bytes, pooledBytes);
    else
        delete[] bytes;
}

PixelArena::Chunk PixelArena::makeChunk(qint64 capacity)
{
    const size_t bytes = size_t(capacity) * 4;
    if (bytes >= kPooledFrom) {
        const size_t pooled = roundedToPages(bytes);
        if (std::uint8_t* start = UndoPagePool::instance().take(pooled))
            return {Memory(start, ChunkRelease{pooled}), capacity, 0};
        throw std::bad_alloc();
    }
    return {Memory(new std::uint8_t[bytes], ChunkRelease{}), capacity, 0};
}

void PixelArena::releaseIdleMemory()
{
    UndoPagePool::instance().releaseIdle();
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
    std::memcpy(exact.bytes.get(), chunk.bytes.get(), size_t(chunk.used) * 4);
    exact.used = chunk.used;
    chunk = std::move(exact);
}

}  // namespace qv::paint
