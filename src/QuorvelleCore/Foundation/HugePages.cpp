#include "QuorvelleCore/Foundation/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace qv {

void adviseHugePages(void* data, std::size_t bytes, std::size_t minimumHugePages)
{
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    if (bytes < minimumHugePages * huge || bytes < huge)
        return;
    const std::uintptr_t from = (std::uintptr_t(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = (std::uintptr_t(data) + bytes) & ~(huge - 1);
    if (to > from)
        (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace qv
