#include <gtest/gtest.h>

#include <array>
#include <string>

#include "PaintCore/FloatingTransform.h"
#include "PaintCore/SelectionController.h"
#include "PaintCore/SelectionShape.h"

using namespace qv::paint;

namespace {

using Edge = SelectionController::MaskEdge;

/// One string per row, '#' selected.
std::vector<std::string> rowsOf(const SelectionController::MaskFlags& flags, qint64 width)
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < flags.size(); ++i) {
        if (i % size_t(width) == 0)
            rows.emplace_back();
        rows.back() += flags[i] ? '#' : '.';
    }
    return rows;
}

SelectionController::MaskFlags flagsOf(const std::vector<std::string>& rows)
{
    SelectionController::MaskFlags flags;
    for (const std::string& row : rows)
        for (char c : row)
            flags.push_back(c == '#');
    return flags;
}

TEST(SelectionGeometryTest, BoundingBoxSpansCornersWithoutAddingOne)
{
    EXPECT_EQ(SelectionShape::freeform({{2, 3}, {7, 3}, {2, 9}}).boundingBox(), (PixelRect{2, 3, 5, 6}));
    EXPECT_EQ(SelectionShape::freeform({}).boundingBox(), PixelRect::empty);
    EXPECT_EQ(SelectionShape::rectangular({1, 2, 3, 4}).boundingBox(), (PixelRect{1, 2, 3, 4}));
    EXPECT_NE(SelectionShape::rectangular({0, 0, 4, 4}), SelectionShape::freeform({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
}

TEST(SelectionGeometryTest, MaskSamplesPixelCentresEvenOdd)
{
    struct Case {
        const char* name;
        SelectionShape shape;
        PixelRect rect;
        std::vector<std::string> rows;
    };
    const std::array cases{
        // The centre (3.5, 0.5) lies on the hypotenuse and is not selected.
        Case{"triangle",
             SelectionShape::freeform({{0, 0}, {4, 0}, {0, 4}}),
             {0, 0, 4, 4},
             {"###.", "##..", "#...", "...."}},
        Case{"square",
             SelectionShape::freeform({{0, 0}, {4, 0}, {4, 4}, {0, 4}}),
             {0, 0, 4, 4},
             {"####", "####", "####", "####"}},
        // Where the outline crosses itself the doubly enclosed parts stay unselected.
        Case{"self-crossing",
             SelectionShape::freeform({{0, 0}, {4, 4}, {4, 0}, {0, 4}}),
             {0, 0, 4, 4},
             {"...#", "#.##", "#.##", "...#"}},
        Case{"offset rectangle",
             SelectionShape::freeform({{10, 10}, {13, 10}, {13, 12}, {10, 12}}),
             {9, 9, 5, 4},
             {".....", ".###.", ".###.", "....."}},
        Case{"rectangle clipped",
             SelectionShape::rectangular({2, 2, 10, 10}),
             {0, 0, 4, 4},
             {"....", "....", "..##", "..##"}},
        Case{"rectangle elsewhere", SelectionShape::rectangular({20, 20, 3, 3}), {0, 0, 2, 2}, {"..", ".."}},
        Case{"two points", SelectionShape::freeform({{0, 0}, {3, 3}}), {0, 0, 3, 1}, {"..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(SelectionController::mask(c.shape, c.rect), c.rect.width), c.rows);
    }
    EXPECT_TRUE(SelectionController::mask(SelectionShape::rectangular({0, 0, 4, 4}), {0, 0, 0, 3}).empty());
}

TEST(SelectionGeometryTest, EdgesWalkRowBoundariesThenColumnBoundaries)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<Edge> edges;
    };
    const std::array cases{
        Case{"one pixel", {"#"}, {{{0, 0}, {1, 0}}, {{1, 1}, {0, 1}}, {{0, 0}, {0, 1}}, {{1, 1}, {1, 0}}}},
        // On y = 1 the change of kind at x = 1 splits the line into two edges.
        Case{"diagonal pair",
             {"#.", ".#"},
             {{{0, 0}, {1, 0}},
              {{1, 1}, {0, 1}},
              {{1, 1}, {2, 1}},
              {{2, 2}, {1, 2}},
              {{0, 0}, {0, 1}},
              {{1, 1}, {1, 0}},
              {{1, 1}, {1, 2}},
              {{2, 2}, {2, 1}}}},
        Case{"merged row", {"###"}, {{{0, 0}, {3, 0}}, {{3, 1}, {0, 1}}, {{0, 0}, {0, 1}}, {{3, 1}, {3, 0}}}},
        Case{"hole",
             {"###", "#.#", "###"},
             {{{0, 0}, {3, 0}},
              {{2, 1}, {1, 1}},
              {{1, 2}, {2, 2}},
              {{3, 3}, {0, 3}},
              {{0, 0}, {0, 3}},
              {{1, 2}, {1, 1}},
              {{2, 1}, {2, 2}},
              {{3, 3}, {3, 0}}}},
        Case{"nothing", {"..", ".."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 w = qint64(c.rows.front().size()), h = qint64(c.rows.size());
        EXPECT_EQ(SelectionController::edges(flagsOf(c.rows), w, h), c.edges);
    }
    EXPECT_TRUE(SelectionController::edges(flagsOf({"##", "#"}), 2, 2).empty());
    EXPECT_TRUE(SelectionController::edges(flagsOf({"#"}), 0, 1).empty());
}

TEST(SelectionGeometryTest, ShapesFollowTheFloatingPixels)
{
    const SelectionShape corner = SelectionShape::freeform({{10, 20}, {13, 20}, {13, 21}});
    const PixelRect r{10, 20, 3, 1};
    EXPECT_EQ(corner.translated(2, -3).points().front(), (PixelPoint{12, 17}));
    // A quarter turn keeps the top-left corner where it was.
    EXPECT_EQ(corner.transformed(FloatingTransform::rotate(90), r).points().front(), (PixelPoint{11, 20}));
    EXPECT_EQ(corner.transformed(FloatingTransform::rotate(-90), r).points().front(), (PixelPoint{10, 23}));
    EXPECT_EQ(corner.transformed(FloatingTransform::rotate(180), r).points().front(), (PixelPoint{13, 21}));
    EXPECT_EQ(corner.transformed(FloatingTransform::flip(true), r).points()[1], (PixelPoint{10, 20}));
    EXPECT_EQ(corner.transformed(FloatingTransform::flip(false), r).points()[2], (PixelPoint{13, 20}));
    EXPECT_EQ(corner.transformed(FloatingTransform::rotate(45), r), corner);
    EXPECT_EQ(SelectionShape::rectangular(r).transformed(FloatingTransform::rotate(450), r).rect(),
              (PixelRect{10, 20, 1, 3}));
    EXPECT_EQ(SelectionShape::rectangular(r).transformed(FloatingTransform::rotate(180), r).rect(), r);

    // Multiply first, then divide, truncating toward zero.
    const SelectionShape scaled =
        SelectionShape::freeform({{0, 0}, {3, 0}, {1, 2}}).scaled({0, 0, 3, 3}, {-4, 0, 2, 4});
    EXPECT_EQ(scaled.points(), (std::vector<PixelPoint>{{-4, 0}, {-2, 0}, {-4, 2}}));
    EXPECT_EQ(corner.scaled({0, 0, 0, 5}, {0, 0, 9, 9}), corner);
    EXPECT_EQ(SelectionShape::rectangular(r).scaled(r, {1, 1, 5, 5}).rect(), (PixelRect{1, 1, 5, 5}));
}

TEST(SelectionGeometryTest, TransformAnglesAreNormalisedButNotEqual)
{
    EXPECT_EQ(FloatingTransform::rotate(-90).normalizedAngle(), 270);
    EXPECT_EQ(FloatingTransform::rotate(450).normalizedAngle(), 90);
    EXPECT_EQ(FloatingTransform::rotate(-720).normalizedAngle(), 0);
    EXPECT_NE(FloatingTransform::rotate(90), FloatingTransform::rotate(450));
    EXPECT_NE(FloatingTransform::flip(true), FloatingTransform::flip(false));
}

}  // namespace
