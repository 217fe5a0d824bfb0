#include "QuorvelleCore/Foundation/HeapAhead.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <QThreadPool>

namespace qv {

namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif

// The address space's lock is held for one call: a short slice keeps the window's thread, mapping or unmapping
// meanwhile, from waiting on a long one.
constexpr std::size_t kPopulateSlice = std::size_t(64) << 10;

// The end of the part of the heap's top that has been backed: the heap grows upwards.
std::atomic<std::uintptr_t> backedEnd{0};

void populate(std::uintptr_t from, std::uintptr_t to)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    for (std::uintptr_t at = from & ~(page - 1); at < to; at += kPopulateSlice) {
        const std::uintptr_t end = std::min(to, at + kPopulateSlice);
        // Faults the pages in as writes would, without writing: the heap's contents stay as they are. A kernel
        // without it gets a write of each page's first byte's own value.
        if (::madvise(reinterpret_cast<void*>(at), end - at, MADV_POPULATE_WRITE) == 0)
            continue;
        if (errno != EINVAL)
            return;  // no longer mapped: the heap shrank meanwhile
        for (std::uintptr_t p = at; p < end; p += page)
            std::atomic_ref<std::uint8_t>(*reinterpret_cast<std::uint8_t*>(p)).fetch_or(0, std::memory_order_relaxed);
    }
}

// One thread of its own: the shared pool's may all be busy with the work the heap is backed for.
QThreadPool& backer()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

}  // namespace

void keepHeapAhead(std::size_t bytes)
{
    static const bool tuned = [] {
        // Fixed, these stop glibc from moving blocks of a few megabytes into mappings of their own (and freed ones
        // back to the system) as it learns from their sizes.
        ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 96 << 20);
        return true;
    }();
    (void)tuned;
    if (bytes == 0 || bytes >= (std::size_t(32) << 20))
        return;
    // Where the next blocks will come from once the free ones below are used up: the top of the heap, grown to hold
    // `bytes` if it did not. Freed at once, the block goes back to the top untouched.
    void* probe = std::malloc(bytes);
    if (!probe)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    const std::uintptr_t to = from + bytes;
    // A heap given back to the system meanwhile is fresh again above its new end.
    const auto brk = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t backed = std::min(backedEnd.load(), brk);
    // Below what was backed, or a block reused from inside the heap: backed already.
    if (to <= backed)
        return;
    backedEnd.store(to);
    backer().start([from = std::max(from, backed), to] { populate(from, to); });
}

}  // namespace qv
