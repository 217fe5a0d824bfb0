#include <gtest/gtest.h>

#include <sched.h>

#include <thread>
#include <vector>

#include <QThread>

namespace qv {
namespace {

/// The count fresh pages size their helper threads by: the calling thread's processors, not the machine's.
unsigned usableProcessorCount()
{
    return unsigned(QThread::idealThreadCount());
}

/// The processors the calling thread may run on now, in order.
std::vector<int> allowedProcessors()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    std::vector<int> allowed;
    if (::sched_getaffinity(0, sizeof mask, &mask) != 0)
        return allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            allowed.push_back(cpu);
    return allowed;
}

TEST(ProcessorsTest, CountsTheProcessorsOfTheThreadsAffinityNotTheMachines)
{
    const std::vector<int> allowed = allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(usableProcessorCount(), unsigned(allowed.size()));

    // Narrowed on a thread of its own, so that the test's own thread keeps its mask; one and two of the allowed
    // ones where there are two.
    std::vector<std::size_t> widths{1};
    if (allowed.size() >= 2)
        widths.push_back(2);
    for (std::size_t width : widths) {
        SCOPED_TRACE(width);
        unsigned counted = 0;
        int narrowed = -1;
        std::thread([&] {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            for (std::size_t i = 0; i < width; ++i)
                CPU_SET(allowed[i], &mask);
            narrowed = ::sched_setaffinity(0, sizeof mask, &mask);
            counted = usableProcessorCount();
        }).join();
        ASSERT_EQ(narrowed, 0);
        EXPECT_EQ(counted, unsigned(width));
    }
}

}  // namespace
}  // namespace qv
