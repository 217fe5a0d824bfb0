#include <gtest/gtest.h>

#include <array>

#include "PaintCore/CanvasHandle.h"
#include "PaintCore/CanvasScale.h"
#include "PaintCore/HandleMetrics.h"
#include "PaintCore/SelectionHandle.h"

using namespace qv::paint;

namespace {

const CanvasScale twoPointsPerPixel(ZoomLevel{2000}, 1);

TEST(HandleMetricsTest, RoundsMovementHalfAwayFromZero)
{
    EXPECT_EQ(HandleMetrics::pixelDelta({0, 0}, {3, -3}, twoPointsPerPixel), (PixelDelta{2, -2}));
    EXPECT_EQ(HandleMetrics::pixelDelta({10, 10}, {10.9, 9.1}, twoPointsPerPixel), (PixelDelta{0, 0}));
    EXPECT_EQ(HandleMetrics::pixelDelta({0, 0}, {qInf(), -1e300}, CanvasScale::normal()).dx, qint64(1) << 40);
}

TEST(CanvasHandleTest, PlacesAndHitsHandles)
{
    const PixelRect image{0, 0, 100, 50};
    const CanvasScale scale = CanvasScale::normal();
    EXPECT_EQ(handleRect(CanvasHandle::right, image, scale, {0, 0}), QRectF(97, 22, 6, 6));
    EXPECT_EQ(handleRect(CanvasHandle::bottomRight, image, scale, {10, 20}), QRectF(107, 67, 6, 6));
    EXPECT_EQ(hitTestCanvasHandle({100, 50}, image, scale, {0, 0}), CanvasHandle::bottomRight);
    EXPECT_EQ(hitTestCanvasHandle({106.9, 25}, image, scale, {0, 0}), CanvasHandle::right);
    EXPECT_FALSE(hitTestCanvasHandle({107, 25}, image, scale, {0, 0}).has_value());
    EXPECT_EQ(hitTestCanvasHandle({93, 25}, image, scale, {0, 0}), CanvasHandle::right);  // near edge is inside
    EXPECT_EQ(hitTestCanvasHandle({50, 56}, image, scale, {0, 0}), CanvasHandle::bottom);

    // On a tiny image every hit area overlaps; the corner is tried first.
    EXPECT_EQ(hitTestCanvasHandle({4, 4}, {0, 0, 4, 4}, scale, {0, 0}), CanvasHandle::bottomRight);
    EXPECT_FALSE(hitTestCanvasHandle({0, 0}, {0, 0, 0, 4}, scale, {0, 0}).has_value());
}

struct SizeCase {
    const char* name;
    CanvasHandle handle;
    PixelSize from;
    QPointF to;
    PixelSize expected;
};

TEST(CanvasHandleTest, ResizesWithinTheImageLimits)
{
    const CanvasScale scale = CanvasScale::normal();
    const std::array cases{
        SizeCase{"right far left", CanvasHandle::right, {100, 80}, {-5000, 0}, {1, 80}},
        SizeCase{"right far right", CanvasHandle::right, {100, 80}, {90000, 0}, {20000, 80}},
        SizeCase{"bottom gives way to the area", CanvasHandle::bottom, {20000, 1000}, {0, 8000}, {20000, 5000}},
        SizeCase{"right gives way to the area", CanvasHandle::right, {1000, 20000}, {8000, 0}, {5000, 20000}},
        SizeCase{"corner scales both sides", CanvasHandle::bottomRight, {15000, 15000}, {5000, 5000}, {10000, 10000}},
        SizeCase{"corner within limits", CanvasHandle::bottomRight, {10, 10}, {5, -3}, {15, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelSize s = newSize(c.handle, c.from, {0, 0}, c.to, scale);
        EXPECT_EQ(s, c.expected);
        EXPECT_LE(s.width * s.height, PixelSize::maxArea);
    }
    EXPECT_EQ(newSize(CanvasHandle::right, {100, 80}, {0, 0}, {3, 0}, twoPointsPerPixel), (PixelSize{102, 80}));
}

TEST(SelectionHandleTest, HitsCornersBeforeEdges)
{
    const CanvasScale scale = CanvasScale::normal();
    const PixelRect selection{10, 10, 4, 4};
    EXPECT_EQ(hitTestSelectionHandle({10, 10}, selection, scale, {0, 0}), SelectionHandle::topLeft);
    EXPECT_EQ(hitTestSelectionHandle({14, 14}, selection, scale, {0, 0}), SelectionHandle::topLeft);
    EXPECT_EQ(hitTestSelectionHandle({20, 20}, selection, scale, {0, 0}), SelectionHandle::bottomRight);
    EXPECT_EQ(hitTestSelectionHandle({12, 9}, selection, scale, {0, 0}), SelectionHandle::topLeft);
    const PixelRect wide{0, 0, 100, 100};
    EXPECT_EQ(hitTestSelectionHandle({50, 0}, wide, scale, {0, 0}), SelectionHandle::top);
    EXPECT_EQ(hitTestSelectionHandle({0, 50}, wide, scale, {0, 0}), SelectionHandle::left);
    EXPECT_EQ(handleRect(SelectionHandle::bottom, wide, scale, {0, 0}), QRectF(47, 97, 6, 6));
    EXPECT_FALSE(hitTestSelectionHandle({50, 50}, wide, scale, {0, 0}).has_value());
    for (const QPointF p : {QPointF(0, 0), QPointF(5, 5), QPointF(-3, 2)})
        EXPECT_FALSE(hitTestSelectionHandle(p, {5, 5, 0, 0}, scale, {0, 0}).has_value());
}

struct HandleRectCase {
    const char* name;
    SelectionHandle handle;
    PixelRect from;
    QPointF to;
    PixelRect expected;
};

TEST(SelectionHandleTest, MovesEdgesWithoutCrossingAndWithinTheArea)
{
    const CanvasScale scale = CanvasScale::normal();
    const std::array cases{
        HandleRectCase{"left past the right edge", SelectionHandle::left, {10, 10, 20, 5}, {100, 0}, {29, 10, 1, 5}},
        HandleRectCase{"bottom up past the top", SelectionHandle::bottom, {10, 10, 20, 5}, {0, -100}, {10, 10, 20, 1}},
        HandleRectCase{"top-left grows", SelectionHandle::topLeft, {10, 10, 20, 5}, {-5, -3}, {5, 7, 25, 8}},
        HandleRectCase{"top too tall keeps the bottom",
                       SelectionHandle::top,
                       {0, 0, 20000, 10},
                       {0, -10000},
                       {0, -4990, 20000, 5000}},
        HandleRectCase{"right too wide", SelectionHandle::right, {0, 0, 10, 50000}, {100000, 0}, {0, 0, 2000, 50000}},
        // 20000 × 20000 cut back by √(1/4), the bottom-right corner staying at (10000, 10000).
        HandleRectCase{"top-left corner keeps bottom-right",
                       SelectionHandle::topLeft,
                       {0, 0, 10000, 10000},
                       {-10000, -10000},
                       {0, 0, 10000, 10000}},
        HandleRectCase{"bottom-right corner keeps top-left",
                       SelectionHandle::bottomRight,
                       {5, 5, 10000, 10000},
                       {10000, 10000},
                       {5, 5, 10000, 10000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(newRect(c.handle, c.from, {0, 0}, c.to, scale), c.expected);
    }
    const PixelRect far = newRect(SelectionHandle::bottomRight, {0, 0, 1, 1}, {0, 0}, {1e300, 1e300}, scale);
    EXPECT_LE(double(far.width) * double(far.height), double(PixelSize::maxArea));
    EXPECT_GE(far.width, 1);
}

}  // namespace
