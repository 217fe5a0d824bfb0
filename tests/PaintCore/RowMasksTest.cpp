#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PaintCore/PixelPages.h"
#include "PaintCore/RowMasks.h"

using qv::paint::PixelPages;
using qv::paint::PixelRect;
using qv::paint::RowMasks;

namespace {

std::vector<PixelRect> blocksOf(const RowMasks& masks)
{
    std::vector<PixelRect> out;
    masks.forEach([&](const PixelRect& r) { out.push_back(r); });
    return out;
}

// Bands kept at the start of an adopted block give back the same blocks as bands kept in the heap, whether they
// fit the room given, overflow it, or came before the block; a moved list takes them along and leaves none behind.
TEST(RowMasks, BandsInAnAdoptedBlockGiveBackTheSameBlocks)
{
    // Column 3 for two rows; then columns 0–1, 63–65 across a word's end and 70 for one row, of which 0–1 and 70
    // go on for three more.
    const std::vector<std::uint64_t> first{std::uint64_t(1) << 3, 0};
    const std::vector<std::uint64_t> second{std::uint64_t(1) << 63 | std::uint64_t(3), std::uint64_t(1) << 6 | 3};
    const std::vector<std::uint64_t> third{3, std::uint64_t(1) << 6};
    const auto fill = [&](RowMasks& masks) {
        masks.push(0, 2, first);
        masks.push(2, 1, second);
        masks.push(3, 3, third);
        masks.push(6, 4, {});
    };
    RowMasks heap;
    fill(heap);
    const std::vector<PixelRect> expected = blocksOf(heap);
    ASSERT_EQ(expected, (std::vector<PixelRect>{{3, 0, 1, 2}, {63, 2, 3, 1}, {0, 2, 2, 4}, {70, 2, 1, 4}}));
    struct Case {
        std::string name;
        size_t room;
        bool bandBefore;
    };
    for (const Case& c : {Case{"room for every band", 8, false}, Case{"room for one band", 1, false},
                          Case{"no room", 0, false}, Case{"a band before the block", 8, true}}) {
        SCOPED_TRACE(c.name);
        RowMasks masks;
        if (c.bandBefore)
            masks.push(0, 2, first);
        masks.adopt(PixelPages(RowMasks::bandBytes(c.room) + 4096, false), c.room);
        if (c.bandBefore) {
            masks.push(2, 1, second);
            masks.push(3, 3, third);
        } else {
            fill(masks);
        }
        EXPECT_EQ(masks.size(), 3u);
        EXPECT_EQ(blocksOf(masks), expected);
        EXPECT_EQ(masks.bounds(), heap.bounds());
        masks.shrinkToFit();
        EXPECT_EQ(blocksOf(masks), expected);
        RowMasks moved(std::move(masks));
        EXPECT_EQ(blocksOf(moved), expected);
        EXPECT_TRUE(masks.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
        EXPECT_TRUE(blocksOf(masks).empty());
        RowMasks assigned;
        assigned = std::move(moved);
        EXPECT_EQ(blocksOf(assigned), expected);
        EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
    }
}

}  // namespace
