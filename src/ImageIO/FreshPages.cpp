#include "ImageIO/FreshPages.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace qv::image {

namespace {

// Slices of whole huge pages, taken in turn, so that a thread the scheduler leaves waiting holds back little.
constexpr std::size_t kSlice = std::size_t(8) << 20;
constexpr unsigned kMostThreads = 4;

// One huge page a slice beside a writer: it waits at most for one fault of a helper's.
constexpr std::size_t kAheadSlice = std::size_t(2) << 20;
enum SliceState : std::uint8_t { sliceFree, sliceHelper, sliceDone, sliceWriter };

std::size_t helperCount(std::size_t slices)
{
    const auto wanted = std::size_t(std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads));
    return std::min(wanted, slices);
}

}  // namespace

void populateFreshPages(void* data, std::size_t bytes, std::size_t minimumBytes)
{
    if (!data || bytes < minimumBytes || bytes == 0)
        return;
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    auto* const first = static_cast<std::uint8_t*>(data);
    const std::size_t slices = (bytes + kSlice - 1) / kSlice;
    std::atomic<std::size_t> next{0};
    // A write of the byte's own value, one per page: it faults the page in as a write would and changes nothing.
    // Not madvise(MADV_POPULATE_WRITE): that holds the address space's lock for a whole slice, and the window's
    // thread, mapping or unmapping anything meanwhile, waited for it up to a second.
    auto populate = [&] {
        for (std::size_t i = next++; i < slices; i = next++) {
            const std::size_t end = std::min(bytes, (i + 1) * kSlice);
            for (std::size_t at = i * kSlice; at < end; at += page)
                std::atomic_ref<std::uint8_t>(first[at]).fetch_or(0, std::memory_order_relaxed);
        }
    };
    const auto helpers = helperCount(slices) - 1;
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(populate);
    populate();
}

FreshPagesAhead::FreshPagesAhead(void* data, std::size_t bytes, std::size_t minimumBytes)
{
    if (!data || bytes < minimumBytes || bytes == 0)
        return;
    m_first = static_cast<std::uint8_t*>(data);
    m_bytes = bytes;
    m_slices = (bytes + kAheadSlice - 1) / kAheadSlice;
    m_states = std::make_unique<std::atomic<std::uint8_t>[]>(m_slices);
    // The first slice is the writer's from the start: it begins there at once.
    const std::size_t helpers = m_slices > 1 ? helperCount(m_slices - 1) : 0;
    m_helpers.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i)
        m_helpers.emplace_back([this] { help(); });
}

FreshPagesAhead::~FreshPagesAhead()
{
    finish();
}

void FreshPagesAhead::help()
{
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    for (std::size_t i = m_next++; i < m_slices && !m_stop.load(std::memory_order_relaxed); i = m_next++) {
        std::uint8_t expected = sliceFree;
        if (!m_states[i].compare_exchange_strong(expected, sliceHelper, std::memory_order_acq_rel))
            continue;
        // The writer waits for this slice, so the helper is alone on its bytes: a write of each byte's own value.
        const std::size_t end = std::min(m_bytes, (i + 1) * kAheadSlice);
        for (std::size_t at = i * kAheadSlice; at < end; at += page)
            std::atomic_ref<std::uint8_t>(m_first[at]).fetch_or(0, std::memory_order_relaxed);
        m_states[i].store(sliceDone, std::memory_order_release);
        m_states[i].notify_all();
    }
}

void FreshPagesAhead::willWrite(std::size_t end)
{
    if (m_slices == 0 || end == 0)
        return;
    const std::size_t last = std::min(m_slices, (std::min(end, m_bytes) + kAheadSlice - 1) / kAheadSlice);
    for (; m_writerSlices < last; ++m_writerSlices) {
        std::atomic<std::uint8_t>& state = m_states[m_writerSlices];
        std::uint8_t expected = sliceFree;
        if (state.compare_exchange_strong(expected, sliceWriter, std::memory_order_acq_rel))
            continue;
        while (expected == sliceHelper) {
            state.wait(sliceHelper, std::memory_order_acquire);
            expected = state.load(std::memory_order_acquire);
        }
    }
}

void FreshPagesAhead::finish()
{
    m_stop.store(true, std::memory_order_relaxed);
    m_helpers.clear();
}

}  // namespace qv::image
