#include <gtest/gtest.h>

#include "PaintCore/PendingShape.h"

using namespace qv::paint;

namespace {

TEST(PendingShapeTest, RemembersALineAndItsBounds)
{
    ToolContext context;
    context.brushSize = 0;
    const PendingShape line = PendingShape::line({5, 5}, {2, 9}, context, false);
    EXPECT_EQ(line.rect, (PixelRect{2, 5, 4, 5}));
    EXPECT_EQ(line.points, (std::vector<PixelPoint>{{5, 5}, {2, 9}}));
    EXPECT_EQ(line.kind.label(), QStringLiteral("Line"));
    EXPECT_EQ(line.thickness(), 1);

    PendingShape filled = line;
    filled.fill = ShapeFill::filledWithSecondary;
    EXPECT_EQ(filled.effectiveFill(), ShapeFill::outline);
    EXPECT_NE(PendingShape::line({5, 5}, {2, 9}, context, true), line);
}

TEST(PendingShapeTest, KeepsTheGalleryCornerNearestTheDragStart)
{
    const ToolContext context;
    const auto near =
        PendingShape::shape(ShapeKind::rightTriangle, {10, 10, 5, 5}, {14, 10}, ShapeFill::outline, context, false);
    ASSERT_TRUE(near.has_value());
    EXPECT_EQ(near->points, (std::vector<PixelPoint>{{14, 10}}));
    EXPECT_EQ(near->kind.label(), QStringLiteral("Shape"));
    const auto tie =
        PendingShape::shape(ShapeKind::star5, {10, 10, 5, 5}, {12, 12}, ShapeFill::interiorOnly, context, false);
    ASSERT_TRUE(tie.has_value());
    EXPECT_EQ(tie->points, (std::vector<PixelPoint>{{10, 10}}));
    EXPECT_EQ(tie->effectiveFill(), ShapeFill::interiorOnly);
    EXPECT_FALSE(PendingShape::shape(ShapeKind::ellipse, {0, 0, 3, 3}, {0, 0}, ShapeFill::outline, context, false));
    EXPECT_NE(near->kind, PendingShape::Kind::shape(ShapeKind::star5));
    EXPECT_EQ(PendingShape::Kind::shape(ShapeKind::heart), PendingShape::Kind::shape(ShapeKind::heart));
}

TEST(PendingShapeTest, BoundsACurveByAllFourPoints)
{
    const PendingShape curve = PendingShape::curve({0, 0}, {10, 0}, {3, 8}, {-2, 4}, ToolContext(), false);
    EXPECT_EQ(curve.rect, (PixelRect{-2, 0, 13, 9}));
    EXPECT_EQ(curve.points.size(), 4u);
    EXPECT_EQ(PendingShape::ellipse({1, 1, 2, 2}, ShapeFill::outline, ToolContext(), false).kind.label(),
              QStringLiteral("Ellipse"));
}

}  // namespace
