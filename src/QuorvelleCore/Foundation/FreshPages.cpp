#include "QuorvelleCore/Foundation/FreshPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <QThread>

namespace qv {

namespace {

// Slices of whole huge pages, taken in turn, so that a thread the scheduler leaves waiting holds back little.
constexpr std::size_t kSlice = std::size_t(8) << 20;
constexpr unsigned kMostThreads = 4;

}  // namespace

void populateFreshPages(void* data, std::size_t bytes, std::size_t minimumBytes)
{
    if (!data || bytes < minimumBytes || bytes == 0)
        return;
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    auto* const first = static_cast<std::uint8_t*>(data);
    const std::size_t slices = (bytes + kSlice - 1) / kSlice;
    // Where the system gives huge pages only on request, a block asks for them: one fault then backs 2 MB instead of
    // 4 kB, and a fault's cost is mostly its own, not the bytes'.
    const auto start = (reinterpret_cast<std::uintptr_t>(first) + page - 1) & ~(std::uintptr_t(page) - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(first) + bytes) & ~(std::uintptr_t(page) - 1);
    if (end > start)
        (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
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
    // As many as the processors this process may use (Qt counts the thread's affinity mask), not the machine's: on
    // two of them, four threads faulting pages in would take the processor from the window's thread and from the
    // decode waiting for them alike.
    const auto wanted = std::size_t(std::clamp(unsigned(QThread::idealThreadCount()), 1U, kMostThreads));
    const auto helpers = std::min(wanted, slices) - 1;
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(populate);
    populate();
}

}  // namespace qv
