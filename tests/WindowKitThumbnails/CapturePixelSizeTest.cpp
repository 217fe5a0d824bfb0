#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "WindowKitThumbnails/CapturePixelSize.h"

namespace qv::windowkit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CapturePixelSizeTest, FitsRoundsAndRaises)
{
    struct Case {
        const char* name;
        QSizeF frame;
        QSizeF box;
        double scale;
        std::optional<QSize> expected;
    };
    const Case cases[] = {
        {"fitted, then twice the points", {1600, 1000}, {400, 300}, 2, QSize(800, 500)},
        {"never enlarged", {100, 50}, {400, 300}, 2, QSize(200, 100)},
        {"a sliver raised to 1, a half rounded up", {3, 1000}, {90, 67.5}, 1, QSize(1, 68)},
        {"the rounded points are multiplied", {1000, 1000}, {100.4, 100.4}, 1.5, QSize(150, 150)},
        {"fractional pixels round half away from zero", {3, 3}, {10, 10}, 1.5, QSize(5, 5)},
        {"scale 0 gives 1 by 1", {800, 600}, {400, 300}, 0, QSize(1, 1)},
        {"a negative scale gives 1 by 1", {800, 600}, {400, 300}, -2, QSize(1, 1)},
        {"an infinite box keeps the window's size", {800, 600}, {kInf, kInf}, 1, QSize(800, 600)},
        {"zero width", {0, 600}, {400, 300}, 1, std::nullopt},
        {"zero height", {800, 0}, {400, 300}, 1, std::nullopt},
        {"negative frame", {-800, 600}, {400, 300}, 1, std::nullopt},
        {"zero box width", {800, 600}, {0, 300}, 1, std::nullopt},
        {"negative box height", {800, 600}, {400, -1}, 1, std::nullopt},
        {"NaN frame", {kNaN, 600}, {400, 300}, 1, std::nullopt},
        {"NaN box", {800, 600}, {400, kNaN}, 1, std::nullopt},
        {"NaN scale", {800, 600}, {400, 300}, kNaN, std::nullopt},
        {"infinite frame", {kInf, 600}, {400, 300}, 1, std::nullopt},
        {"infinite scale", {800, 600}, {400, 300}, kInf, std::nullopt},
        {"beyond an int", {800, 600}, {800, 600}, 1e10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(capturePixelSize(QRectF(QPointF(10, 20), c.frame), c.box, c.scale), c.expected);
    }
}

}  // namespace
}  // namespace qv::windowkit
