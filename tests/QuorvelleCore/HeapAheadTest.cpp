#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QTest>

#include "QuorvelleCore/Foundation/HeapAhead.h"

namespace qv {
namespace {

/// How many of the whole pages inside [data, data + bytes) the kernel backs.
std::size_t residentPages(const void* data, std::size_t bytes, std::size_t* pages)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    *pages = (last - first) / page;
    std::vector<unsigned char> flags(*pages);
    if (*pages == 0 || ::mincore(reinterpret_cast<void*>(first), last - first, flags.data()) != 0)
        return 0;
    std::size_t resident = 0;
    for (const unsigned char flag : flags)
        resident += flag & 1;
    return resident;
}

// A block of a few megabytes asked for after the heap was kept ahead is backed before the thread writes it: a worker
// brought its pages in. Left to itself, the allocator maps such a block fresh, and the thread faults in every page.
TEST(HeapAheadTest, aBlockTakenAfterTheHeapWasKeptAheadIsBackedBeforeItIsWritten)
{
    constexpr std::size_t kAhead = std::size_t(8) << 20;
    keepHeapAhead(kAhead);
    void* block = std::malloc(kAhead / 2);
    ASSERT_TRUE(block);
    std::size_t pages = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return residentPages(block, kAhead / 2, &pages) == pages; }, 20'000))
        << residentPages(block, kAhead / 2, &pages) << " of " << pages << " pages backed";
    EXPECT_GT(pages, 0U);
    std::free(block);
}

}  // namespace
}  // namespace qv
