#include <optional>

#include <gtest/gtest.h>

#include "WindowKit/Geometry.h"

using namespace qv::windowkit;

namespace {

testing::AssertionResult same(const std::optional<QRectF>& actual, const std::optional<QRectF>& expected)
{
    if (geometry::sameRect(actual, expected))
        return testing::AssertionSuccess();
    const auto text = [](const std::optional<QRectF>& r) {
        return r ? QStringLiteral("(%1, %2, %3, %4)")
                       .arg(r->x())
                       .arg(r->y())
                       .arg(r->width())
                       .arg(r->height())
                       .toStdString()
                 : std::string("none");
    };
    return testing::AssertionFailure() << text(actual) << " is not " << text(expected);
}

}  // namespace

TEST(GeometryTest, ContainsPointIsHalfOpen)
{
    struct Case {
        const char* name;
        QRectF rect;
        QPointF point;
        bool contains;
    };
    const QRectF r(0, 0, 100, 50);
    const Case cases[] = {
        {"top-left corner", r, {0, 0}, true},
        {"inside", r, {50, 25}, true},
        {"right edge", r, {100, 25}, false},
        {"bottom edge", r, {50, 50}, false},
        {"bottom-right corner", r, {100, 50}, false},
        {"just inside the right edge", r, {99.999, 49.999}, true},
        {"left of it", r, {-0.001, 25}, false},
        {"rectangle given right to left", {100, 50, -100, -50}, {0, 0}, true},
        {"same, its right edge", {100, 50, -100, -50}, {100, 25}, false},
        {"empty rectangle", {10, 10, 0, 0}, {10, 10}, false},
        {"not a number", r, {qQNaN(), 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometry::containsPoint(c.rect, c.point), c.contains);
    }
}

// The hit tests of panels and widgets keep QRectF::contains's rule; the helper says so in one place.
TEST(GeometryTest, ContainsPointInclusiveTakesEveryEdgeAsQtDoes)
{
    struct Case {
        const char* name;
        QRectF rect;
        QPointF point;
        bool contains;
    };
    const QRectF r(0, 0, 100, 50);
    const Case cases[] = {
        {"top-left corner", r, {0, 0}, true},
        {"right edge", r, {100, 25}, true},
        {"bottom-right corner", r, {100, 50}, true},
        {"just past the bottom edge", r, {50, 50.001}, false},
        {"left of it", r, {-0.001, 25}, false},
        {"rectangle given right to left", {100, 50, -100, -50}, {0, 0}, true},
        {"no width", {10, 10, 0, 20}, {10, 15}, false},
        {"no height", {10, 10, 20, 0}, {15, 10}, false},
        {"not a number", r, {qQNaN(), 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometry::containsPointInclusive(c.rect, c.point), c.contains);
        if (!qIsNaN(c.point.x()))  // Qt takes a point that is not a number as inside
            EXPECT_EQ(c.rect.contains(c.point), c.contains);
    }
}

TEST(GeometryTest, EdgesWithinATolerance)
{
    struct Case {
        const char* name;
        QRectF a;
        QRectF b;
        bool matches;
    };
    const QRectF r(100, 100, 800, 600);
    const Case cases[] = {
        {"identical", r, r, true},
        {"each edge off by 2", r, {102, 98, 796, 604}, true},
        {"right edge off by 2.5", r, {100, 100, 802.5, 600}, false},
        {"moved by 3", r, {103, 100, 800, 600}, false},
        {"same rectangle given right to left", r, {900, 700, -800, -600}, true},
        {"not a number", r, {qQNaN(), 100, 800, 600}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometry::edgesWithin(c.a, c.b, 2.0), c.matches);
        EXPECT_EQ(geometry::edgesWithin(c.b, c.a, 2.0), c.matches);
    }
}

TEST(GeometryTest, IntersectionNeedsInteriorsToMeet)
{
    struct Case {
        const char* name;
        QRectF a;
        QRectF b;
        std::optional<QRectF> common;
        double iou;
    };
    const Case cases[] = {
        {"identical", {0, 0, 100, 100}, {0, 0, 100, 100}, QRectF(0, 0, 100, 100), 1},
        {"half overlap", {0, 0, 100, 100}, {50, 0, 100, 100}, QRectF(50, 0, 50, 100), 1.0 / 3.0},
        {"one inside the other", {0, 0, 100, 100}, {25, 25, 50, 50}, QRectF(25, 25, 50, 50), 0.25},
        {"shared right edge", {0, 0, 100, 100}, {100, 0, 100, 100}, std::nullopt, 0},
        {"shared bottom edge", {0, 0, 100, 100}, {0, 100, 100, 100}, std::nullopt, 0},
        {"shared corner", {0, 0, 100, 100}, {100, 100, 50, 50}, std::nullopt, 0},
        {"apart", {0, 0, 10, 10}, {20, 20, 10, 10}, std::nullopt, 0},
        {"zero width inside", {0, 0, 100, 100}, {50, 0, 0, 100}, std::nullopt, 0},
        {"given right to left", {100, 100, -100, -100}, {50, 50, 100, 100}, QRectF(50, 50, 50, 50), 2500.0 / 17500.0},
        {"not a number", {0, 0, 100, 100}, {qQNaN(), 0, 10, 10}, std::nullopt, 0},
        {"exactly 0.8", {0, 0, 100, 100}, {0, 0, 80, 100}, QRectF(0, 0, 80, 100), 0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same(geometry::intersection(c.a, c.b), c.common));
        EXPECT_TRUE(same(geometry::intersection(c.b, c.a), c.common));
        EXPECT_DOUBLE_EQ(geometry::intersectionOverUnion(c.a, c.b), c.iou);
    }
}

TEST(GeometryTest, InsetIsStandardisedAndNeverNegative)
{
    struct Case {
        const char* name;
        QRectF rect;
        double dx;
        double dy;
        QRectF expected;
    };
    const Case cases[] = {
        {"plain", {0, 0, 100, 50}, 10, 5, {10, 5, 80, 40}},
        {"negative margins enlarge", {0, 0, 100, 50}, -10, -5, {-10, -5, 120, 60}},
        {"exactly half collapses to the centre", {0, 0, 100, 50}, 50, 25, {50, 25, 0, 0}},
        {"beyond half collapses to the centre", {0, 0, 100, 50}, 80, 10, {50, 10, 0, 30}},
        {"rectangle given right to left", {100, 50, -100, -50}, 10, 5, {10, 5, 80, 40}},
        {"empty rectangle grown", {10, 10, 0, 0}, -1, -1, {9, 9, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same(geometry::inset(c.rect, c.dx, c.dy), c.expected));
    }
}
