#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PaintCore/SegmentedList.h"

using qv::paint::SegmentedList;

namespace {

struct Record {
    std::uint64_t value;
    std::uint32_t check;
};

Record record(size_t i)
{
    return {std::uint64_t(i) * 2654435761u, std::uint32_t(i ^ 0x5a5a5a5a)};
}

using List = SegmentedList<Record>;

// Every record stays where it was put, read by index and in order, whether the list stays on the heap, moves its
// first records into kept pages (on growing or when reserved), spans several segments, or moves back when short.
TEST(SegmentedList, KeepsEveryRecordInOrderAcrossItsMoves)
{
    const size_t head = List::headOnHeap;
    const size_t segment = List::segmentSize;
    struct Case {
        size_t count;
        size_t reserved;
        bool shrink;
    };
    const Case cases[] = {
        {0, 0, false},
        {1, 0, true},
        {head - 1, 0, false},
        {head, 0, true},
        {head + 1, 0, false},
        {head + 1, 0, true},
        {head + 1, head + 1, true},
        {5, segment, true},
        {segment / 4, segment, true},
        {segment / 4 + 1, 0, true},
        {segment - 1, 0, false},
        {segment, 0, true},
        {segment + 1, 0, true},
        {3 * segment + 5, 2 * segment, true},
    };
    for (const Case& c : cases) {
        List list;
        if (c.reserved)
            list.reserveHead(c.reserved);
        for (size_t i = 0; i < c.count; ++i) {
            const Record& stored = list.emplace_back(record(i));
            ASSERT_EQ(stored.value, record(i).value);
        }
        if (c.shrink)
            list.shrinkToFit();
        List moved(std::move(list));
        ASSERT_EQ(moved.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(moved[i].value, record(i).value) << c.count << " records, at " << i;
            ASSERT_EQ(moved[i].check, record(i).check);
        }
        size_t i = 0;
        for (const Record& r : moved)
            ASSERT_EQ(r.value, record(i++).value);
        EXPECT_EQ(i, c.count);
        // It goes on growing after a shrink.
        moved.push_back(record(c.count));
        EXPECT_EQ(moved[c.count].value, record(c.count).value);
    }
}

}  // namespace
