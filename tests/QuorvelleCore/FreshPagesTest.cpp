#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "QuorvelleCore/Foundation/FreshPages.h"

namespace qv {
namespace {

/// A fresh anonymous mapping, unmapped at the end.
class Mapping {
public:
    explicit Mapping(std::size_t bytes) : m_bytes(bytes)
    {
        void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_data = data == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(data);
    }
    ~Mapping()
    {
        if (m_data)
            ::munmap(m_data, m_bytes);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    std::uint8_t* data() const { return m_data; }
    /// How many of the pages in [from, from + bytes) the kernel backs.
    std::size_t residentPages(std::size_t from, std::size_t bytes) const
    {
        const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t first = from / page;
        const std::size_t last = (from + bytes + page - 1) / page;
        std::vector<unsigned char> flags(m_bytes / page + 1);
        if (::mincore(m_data, m_bytes, flags.data()) != 0)
            return std::size_t(-1);
        std::size_t resident = 0;
        for (std::size_t i = first; i < last; ++i)
            resident += flags[i] & 1;
        return resident;
    }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_bytes = 0;
};

struct PopulateCase {
    const char* name;
    std::size_t offset;
    std::size_t bytes;
    std::size_t minimum;
    bool populated;
};

// The block never begins or ends on a page boundary here but in the first row; slices of 8 MiB are shared out, so the
// larger blocks span several.
const PopulateCase kCases[] = {
    {"whole pages", 0, std::size_t(24) << 20, std::size_t(16) << 20, true},
    {"odd start and end", 100, (std::size_t(40) << 20) + 4097, std::size_t(16) << 20, true},
    {"one slice", 4095, std::size_t(3) << 20, std::size_t(1) << 20, true},
    {"under the minimum", 0, std::size_t(8) << 20, std::size_t(16) << 20, false},
};

TEST(FreshPagesTest, BacksEveryPageOfALargeBlockAndLeavesItsBytes)
{
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    for (const PopulateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Mapping mapping(c.offset + c.bytes + page);
        ASSERT_NE(mapping.data(), nullptr);
        std::uint8_t* block = mapping.data() + c.offset;
        // A few bytes already written (their pages backed), the rest fresh.
        const std::size_t marks[] = {0, page - 1, c.bytes / 2, c.bytes - 1};
        for (std::size_t at : marks)
            block[at] = std::uint8_t(0xA0 + at % 7);
        const std::size_t before = mapping.residentPages(c.offset, c.bytes);
        const std::size_t all = (c.offset + c.bytes + page - 1) / page - c.offset / page;
        ASSERT_LT(before, all);

        populateFreshPages(block, c.bytes, c.minimum);

        EXPECT_EQ(mapping.residentPages(c.offset, c.bytes), c.populated ? all : before);
        for (std::size_t at : marks)
            EXPECT_EQ(block[at], std::uint8_t(0xA0 + at % 7)) << "byte " << at;
        EXPECT_EQ(block[page], 0);
        EXPECT_EQ(block[c.bytes - page - 1], 0);
    }
}

TEST(FreshPagesTest, NothingForNoBlock)
{
    populateFreshPages(nullptr, std::size_t(64) << 20, 0);
    Mapping mapping(std::size_t(1) << 20);
    populateFreshPages(mapping.data(), 0, 0);
    EXPECT_EQ(mapping.residentPages(0, std::size_t(1) << 20), 0U);
}

}  // namespace
}  // namespace qv
