#include <gtest/gtest.h>

#include <limits>

#include "PaintCore/CanvasScale.h"
#include "PaintCore/DisplayScale.h"

using namespace qv::paint;

namespace {

TEST(CanvasScaleTest, ReplacesAnUnusableBackingScale)
{
    for (const double bad : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(CanvasScale(ZoomLevel::normal(), bad).backingScale, 1.0);
    EXPECT_EQ(CanvasScale(ZoomLevel::normal(), 2).backingScale, 2.0);
    EXPECT_EQ(CanvasScale(ZoomLevel{2000}, 2).pointsPerPixel(), 1.0);
    EXPECT_EQ(CanvasScale::normal().pointsPerPixel(), 1.0);
    EXPECT_EQ(CanvasScale(ZoomLevel{1000}, 2).pointsPerDevicePixel(), 0.5);
}

TEST(CanvasScaleTest, ConvertsBetweenPointsAndPixels)
{
    const CanvasScale four(ZoomLevel{4000}, 1);
    EXPECT_EQ(four.canvasPoint({7.9, 0}, {0, 0}), (PixelPoint{1, 0}));
    EXPECT_EQ(four.canvasPoint({-0.1, 0}, {0, 0}), (PixelPoint{-1, 0}));
    EXPECT_EQ(four.canvasPoint({8, 8}, {0, 0}), (PixelPoint{2, 2}));
    EXPECT_EQ(four.canvasPoint({9, 9}, {1, 1}), (PixelPoint{2, 2}));

    const CanvasScale two(ZoomLevel{2000}, 1);
    EXPECT_EQ(two.pixelRect(QRectF(1, 1, 2, 2), {0, 0}), (PixelRect{0, 0, 2, 2}));
    EXPECT_EQ(two.pixelRect(QRectF(4, 4, 2, 2), {0, 0}), (PixelRect{2, 2, 1, 1}));

    const CanvasScale half(ZoomLevel{500}, 1);
    EXPECT_EQ(half.viewRect({1, 2, 3, 4}, {10, 10}), QRectF(10.5, 11, 1.5, 2));
    EXPECT_EQ(half.viewPoint({4, 6}, {1, 1}), QPointF(3, 4));
}

TEST(CanvasScaleTest, ZoomsAboutThePointer)
{
    const CanvasScale normal = CanvasScale::normal();
    const CanvasScale doubled(ZoomLevel{2000}, 1);
    EXPECT_EQ(doubled.anchoredOrigin(normal, {100, 50}, {300, 200}), QPointF(400, 250));
    EXPECT_EQ(normal.anchoredOrigin(normal, {100, 50}, {300, 200}), QPointF(100, 50));
}

TEST(DisplayScaleTest, SmoothsOnlyBelowOneToOne)
{
    EXPECT_FALSE(DisplayScale::smoothsImage(CanvasScale::normal()));
    EXPECT_EQ(DisplayScale::smoothingMargin(CanvasScale::normal()), 0);
    EXPECT_TRUE(DisplayScale::smoothsImage(CanvasScale(ZoomLevel{999}, 1)));
    EXPECT_EQ(DisplayScale::smoothingMargin(CanvasScale(ZoomLevel{500}, 1)), 3);
    EXPECT_EQ(DisplayScale::devicePixelsPerImagePixel(CanvasScale(ZoomLevel{500}, 2), 4.0), 1.0);
    EXPECT_FALSE(DisplayScale::smoothsImage(CanvasScale(ZoomLevel{500}, 2), 4.0));
    for (const double context : {0.0, -1.0}) {
        EXPECT_EQ(DisplayScale::devicePixelsPerImagePixel(CanvasScale(ZoomLevel{500}, 1), context), 0.0);
        EXPECT_FALSE(DisplayScale::smoothsImage(CanvasScale(ZoomLevel{500}, 1), context));
        EXPECT_EQ(DisplayScale::smoothingMargin(CanvasScale(ZoomLevel{500}, 1), context), 0);
    }
}

TEST(DisplayScaleTest, AlignsToDevicePixels)
{
    EXPECT_EQ(DisplayScale::aligned({10.3, 10.75}, 2), QPointF(10.5, 11.0));
    EXPECT_EQ(DisplayScale::aligned({10.3, 10.75}, 0), QPointF(10.3, 10.75));
    EXPECT_EQ(DisplayScale::aligned({-0.25, 0.25}, 2), QPointF(-0.5, 0.5));
}

}  // namespace
