#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"

using namespace qv::paint;

namespace {

struct RectCase {
    const char* name;
    PixelRect a;
    PixelRect b;
    PixelRect expected;
};

TEST(PixelRectTest, UnitesSkippingEmptySides)
{
    const std::array cases{
        RectCase{"empty side is skipped", {5, 5, 0, 10}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        RectCase{"two empty give empty", {5, 5, 0, 3}, {7, 7, 3, -1}, PixelRect::empty},
        RectCase{"disjoint", {0, 0, 2, 2}, {10, 5, 1, 1}, {0, 0, 11, 6}},
        RectCase{"negative origin", {-3, -4, 2, 2}, {0, 0, 1, 1}, {-3, -4, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.united(c.b), c.expected);
        EXPECT_EQ(c.b.united(c.a), c.expected);
    }
}

TEST(PixelRectTest, IntersectsAndClamps)
{
    const std::array cases{
        RectCase{"shared edge only", {0, 0, 2, 2}, {2, 0, 2, 2}, PixelRect::empty},
        RectCase{"overlap", {0, 0, 4, 4}, {2, 1, 4, 4}, {2, 1, 2, 3}},
        RectCase{"inside", {-5, -5, 20, 20}, {1, 1, 2, 2}, {1, 1, 2, 2}},
        RectCase{"one empty", {0, 0, 0, 4}, {0, 0, 4, 4}, PixelRect::empty},
        RectCase{"sticking out of the canvas", {-2, -2, 4, 4}, {0, 0, 10, 10}, {0, 0, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.intersected(c.b), c.expected);
        EXPECT_EQ(c.a.clamped(c.b), c.expected);
    }
}

TEST(PixelRectTest, InsetsAndGrows)
{
    EXPECT_EQ((PixelRect{0, 0, 4, 4}.insetBy(2, 0)), PixelRect::empty);
    EXPECT_EQ((PixelRect{0, 0, 4, 4}.insetBy(-2, -2)), (PixelRect{-2, -2, 8, 8}));
    EXPECT_EQ((PixelRect{5, 5, 0, 3}.insetBy(-2, -2)), PixelRect::empty);
    EXPECT_EQ((PixelRect{0, 0, 5, 5}.insetBy(1, 2)), (PixelRect{1, 2, 3, 1}));
}

TEST(PixelRectTest, ContainsIsHalfOpenAndEmptyHoldsNothing)
{
    const PixelRect r{0, 0, 2, 2};
    EXPECT_TRUE(r.contains(1, 1));
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_FALSE(r.contains(2, 1));
    EXPECT_FALSE(r.contains(1, 2));
    EXPECT_FALSE((PixelRect{0, 0, -1, 5}.contains(0, 0)));
    EXPECT_NE((PixelRect{0, 0, 0, 0}), (PixelRect{3, 3, 0, 0}));  // empty rectangles at different places differ
}

TEST(PixelPointTest, BoundsPointsInclusively)
{
    EXPECT_EQ(PixelPoint::bounding(std::vector<PixelPoint>{{3, 4}}), (PixelRect{3, 4, 1, 1}));
    EXPECT_EQ(PixelPoint::bounding(std::vector<PixelPoint>{{5, 1}, {2, 7}}), (PixelRect{2, 1, 4, 7}));
    EXPECT_EQ(PixelPoint::bounding({}), PixelRect::empty);
}

}  // namespace
