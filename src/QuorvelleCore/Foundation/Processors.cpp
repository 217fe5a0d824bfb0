#include "QuorvelleCore/Foundation/Processors.h"

#include <sched.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace qv {

unsigned usableProcessorCount()
{
    // Room for far more processors than any machine here has: a mask smaller than the kernel's is refused.
    constexpr int kMostProcessors = 4096;
    const std::size_t size = CPU_ALLOC_SIZE(kMostProcessors);
    const auto release = [](cpu_set_t* set) { CPU_FREE(set); };
    const std::unique_ptr<cpu_set_t, decltype(release)> mask(CPU_ALLOC(kMostProcessors), release);
    if (mask && ::sched_getaffinity(0, size, mask.get()) == 0) {
        const int count = CPU_COUNT_S(size, mask.get());
        if (count > 0)
            return unsigned(count);
    }
    return std::max(std::thread::hardware_concurrency(), 1U);
}

}  // namespace qv
