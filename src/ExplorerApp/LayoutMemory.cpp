#include "ExplorerApp/LayoutMemory.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "QuorvelleCore/Foundation/FreshPages.h"

namespace qv::explorerapp {

namespace {

/// Below this many rows the layout's memory is a few pages.
constexpr qsizetype kMinimumRows = 10'000;
/// Above it the block is capped: the rest of the layout faults as before.
constexpr qsizetype kMaximumRows = 400'000;
/// What Qt's tree view keeps per row, with room to spare.
constexpr std::size_t kBytesPerRow = 64;

void keepBigBlocksOnTheHeap()
{
#if defined(__GLIBC__)
    // Blocks past the mapping threshold are mapped for themselves and unmapped when freed, their pages lost; a freed
    // block at the heap's top past the trim threshold is handed back too. Both thresholds go above the biggest block.
    static const bool tuned = [] {
        constexpr int mapAbove = 32 << 20;
        constexpr int trimAbove = 64 << 20;
        static_assert(kMaximumRows * kBytesPerRow < std::size_t(mapAbove));
        return mallopt(M_MMAP_THRESHOLD, mapAbove) == 1 && mallopt(M_TRIM_THRESHOLD, trimAbove) == 1;
    }();
    (void)tuned;
#endif
}

}  // namespace

std::unique_ptr<LayoutMemory> LayoutMemory::forRows(qsizetype rows)
{
    if (rows < kMinimumRows)
        return nullptr;
    keepBigBlocksOnTheHeap();
    return std::unique_ptr<LayoutMemory>(new LayoutMemory(std::size_t(std::min(rows, kMaximumRows)) * kBytesPerRow));
}

LayoutMemory::LayoutMemory(std::size_t bytes) : m_block(new char[bytes]), m_bytes(bytes) {}

LayoutMemory::~LayoutMemory() = default;

void LayoutMemory::touch()
{
    populateFreshPages(m_block.get(), m_bytes, 0);
}

}  // namespace qv::explorerapp
