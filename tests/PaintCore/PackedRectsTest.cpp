#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PaintCore/PackedRects.h"

using qv::paint::PackedRects;
using qv::paint::PixelRect;

namespace {

std::vector<PixelRect> readBack(const PackedRects& packed)
{
    std::vector<PixelRect> out;
    packed.forEach([&](const PixelRect& r) { out.push_back(r); });
    return out;
}

// Rectangles come back exactly and in order, near or far from the one before, from 1 pixel to the largest canvas
// coordinates, in lists that stay in the first chunk, fill many, or move back from kept pages when short.
TEST(PackedRects, GivesBackEveryRectangleInOrder)
{
    constexpr qint64 kMax = (qint64(1) << 31) - 1;
    std::mt19937 random(7);
    const auto near = [&](size_t n) {
        std::vector<PixelRect> rects;
        for (size_t i = 0; i < n; ++i)
            rects.push_back({qint64(random() % 4096), qint64(random() % 4096), 1 + qint64(random() % 20),
                             1 + qint64(random() % 20)});
        return rects;
    };
    const auto far = [&](size_t n) {
        std::vector<PixelRect> rects;
        for (size_t i = 0; i < n; ++i)
            rects.push_back({qint64(random()) & kMax, qint64(random()) & kMax, 1 + (qint64(random()) & (kMax - 1)),
                             1 + (qint64(random()) & (kMax - 1))});
        return rects;
    };
    struct Case {
        const char* name;
        std::vector<PixelRect> rects;
        bool shrink;
    };
    const Case cases[] = {
        {"none", {}, true},
        {"one pixel at the origin", {{0, 0, 1, 1}}, false},
        {"the largest corner and sides", {{kMax, kMax, 1, 1}, {0, 0, kMax, kMax}, {kMax - 1, 0, 1, kMax}}, true},
        {"backwards", {{100, 100, 3, 3}, {50, 40, 2, 9}, {0, 0, 1, 1}}, false},
        {"near, one chunk", near(200), true},
        {"near, many chunks", near(1'500'000), false},
        {"near, many chunks, shrunk", near(700'000), true},
        {"far, many chunks", far(300'000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedRects packed;
        PixelRect bounds = PixelRect::empty;
        for (const PixelRect& r : c.rects) {
            packed.push_back(r);
            bounds = bounds.isEmpty() ? r : bounds.united(r);
        }
        if (c.shrink)
            packed.shrinkToFit();
        EXPECT_EQ(packed.size(), c.rects.size());
        EXPECT_EQ(packed.bounds(), bounds);
        ASSERT_EQ(readBack(packed), c.rects);
        // A move hands everything over and leaves a list that starts afresh.
        PackedRects moved = std::move(packed);
        ASSERT_EQ(readBack(moved), c.rects);
        EXPECT_TRUE(packed.empty());
        packed.push_back({1, 2, 3, 4});
        EXPECT_EQ(readBack(packed), (std::vector<PixelRect>{{1, 2, 3, 4}}));
        moved.push_back({5, 6, 7, 8});
        EXPECT_EQ(readBack(moved).back(), (PixelRect{5, 6, 7, 8}));
        EXPECT_EQ(moved.size(), c.rects.size() + 1);
    }
}

// Blocks near one another, as a fill makes them, take a few bytes each.
TEST(PackedRects, NearbySmallRectanglesTakeAFewBytesEach)
{
    PackedRects packed;
    for (qint64 i = 0; i < 100'000; ++i)
        packed.push_back({(i * 4) % 4096, (i * 4) / 4096 * 4, 3, 3});
    EXPECT_LE(packed.bytes(), 5 * 100'000);
}

}  // namespace
