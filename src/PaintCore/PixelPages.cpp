#include "PaintCore/PixelPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace qv::paint {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// A new mapping is reserved at least this large, then split: untouched pages cost nothing.
constexpr size_t kReserve = size_t(64) << 20;
constexpr size_t kIdleCap = size_t(128) << 20;

size_t wholeHugePages(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

class PixelPagePool final {
public:
    static PixelPagePool& instance()
    {
        static PixelPagePool pool;
        return pool;
    }

    std::uint8_t* take(size_t bytes, bool zeroed)
    {
        std::uint8_t* start = nullptr;
        bool clean = false;
        {
            const std::lock_guard lock(m_mutex);
            // The smallest idle run that holds it; what it has beyond stays idle.
            auto best = m_idle.end();
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
                if (it->bytes >= bytes && (best == m_idle.end() || it->bytes < best->bytes))
                    best = it;
            if (best != m_idle.end()) {
                start = best->start;
                clean = best->clean;
                if (best->bytes == bytes) {
                    m_idle.erase(best);
                } else {
                    best->start += bytes;
                    best->bytes -= bytes;
                }
                m_idleBytes -= bytes;
            }
        }
        if (!start) {
            const size_t reserve = std::max(bytes, kReserve);
            start = map(reserve);
            if (!start)
                return nullptr;
            clean = true;
            if (reserve > bytes)
                give(start + bytes, reserve - bytes, true);
        }
        if (zeroed && !clean)
            std::memset(start, 0, bytes);
        return start;
    }

    void give(std::uint8_t* start, size_t bytes, bool clean)
    {
        const std::lock_guard lock(m_mutex);
        m_idleBytes += bytes;
        // A run next to an idle one joins it, so that a block once split is handed out whole again.
        for (auto it = m_idle.begin(); it != m_idle.end();) {
            if (it->start + it->bytes == start || start + bytes == it->start) {
                start = std::min(start, it->start);
                bytes += it->bytes;
                clean = clean && it->clean;
                it = m_idle.erase(it);
            } else {
                ++it;
            }
        }
        m_idle.push_back({start, bytes, clean});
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
        bool clean;  // never handed out since it was mapped: all zero
    };

    // A run aligned to the huge page, asked to be backed by huge pages where the kernel allows it.
    static std::uint8_t* map(size_t bytes)
    {
        void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        auto* base = static_cast<std::uint8_t*>(raw);
        auto* start =
            reinterpret_cast<std::uint8_t*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1));
        if (start > base)
            munmap(base, size_t(start - base));
        if (const size_t tail = size_t(base + bytes + kHugePage - (start + bytes)); tail > 0)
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

PixelPages::PixelPages(size_t bytes, bool zeroed)
{
    const size_t whole = wholeHugePages(std::max<size_t>(bytes, 1));
    m_data = PixelPagePool::instance().take(whole, zeroed);
    if (!m_data)
        throw std::bad_alloc();
    m_size = whole;
}

PixelPages::~PixelPages()
{
    if (m_data)
        PixelPagePool::instance().give(m_data, m_size, false);
}

PixelPages::PixelPages(PixelPages&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

PixelPages& PixelPages::operator=(PixelPages&& other) noexcept
{
    if (this != &other) {
        PixelPages gone(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void PixelPages::releaseBeyond(size_t keep)
{
    const size_t kept = wholeHugePages(std::max<size_t>(keep, 1));
    if (!m_data || kept >= m_size)
        return;
    PixelPagePool::instance().give(m_data + kept, m_size - kept, false);
    m_size = kept;
}

void PixelPages::releaseIdle()
{
    PixelPagePool::instance().releaseIdle();
}

}  // namespace qv::paint
