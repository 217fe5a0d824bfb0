#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "PaintCore/Bresenham.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/MergedScanlineRuns.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ShapeGeometry.h"
#include "PaintCore/ShapeRaster.h"
#include "PaintCore/ShapeStroking.h"
#include "PaintCore/ShapeTexture.h"

using namespace qv::paint;

namespace {

using Points = std::vector<PixelPoint>;
using Spans = std::vector<PixelRect>;

TEST(ShapeGeometryTest, FitsOutlinesIntoPixelRectangles)
{
    struct Case {
        const char* name;
        ShapeKind kind;
        PixelRect rect;
        std::optional<PixelPoint> origin;
        Points expected;
    };
    const std::array cases{
        Case{"triangle", ShapeKind::triangle, {10, 20, 11, 5}, std::nullopt, {{15, 20}, {20, 24}, {10, 24}}},
        Case{"right triangle from the far corner",
             ShapeKind::rightTriangle,
             {0, 0, 10, 10},
             PixelPoint{9, 9},
             {{9, 9}, {0, 9}, {9, 0}}},
        Case{"right triangle without origin",
             ShapeKind::rightTriangle,
             {0, 0, 10, 10},
             std::nullopt,
             {{0, 0}, {9, 9}, {0, 9}}},
        Case{"right triangle origin clamped",
             ShapeKind::rightTriangle,
             {0, 0, 10, 10},
             PixelPoint{-5, 30},
             {{0, 9}, {9, 9}, {0, 0}}},
        Case{"diamond", ShapeKind::diamond, {0, 0, 5, 5}, std::nullopt, {{2, 0}, {4, 2}, {2, 4}, {0, 2}}},
        Case{"one pixel", ShapeKind::star5, {7, 8, 1, 1}, std::nullopt, Points(10, PixelPoint{7, 8})},
        Case{"rounded rectangle of one pixel",
             ShapeKind::roundedRectangle,
             {3, 3, 1, 1},
             std::nullopt,
             Points(4, PixelPoint{3, 3})},
        Case{"rectangle has its own tool", ShapeKind::rectangle, {0, 0, 10, 10}, std::nullopt, {}},
        Case{"empty rectangle", ShapeKind::triangle, {0, 0, 0, 10}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShapeGeometry::vertices(c.kind, c.rect, c.origin), c.expected);
    }
}

TEST(ShapeGeometryTest, RoundedCornerRadiiAndUnitOutlines)
{
    EXPECT_EQ(ShapeGeometry::roundedCornerRadius(24, 24), 5);
    EXPECT_EQ(ShapeGeometry::roundedCornerRadius(9, 9), 2);  // 1.6 rounds up
    EXPECT_EQ(ShapeGeometry::roundedCornerRadius(1, 100), 0);
    EXPECT_EQ(ShapeGeometry::roundedCornerRadius(100, 8), 1);  // 1.4 rounds down
    // The icon's rounded rectangle: radius 5, four arcs of 4 segments (5 points each).
    EXPECT_EQ(ShapeGeometry::unitVertices(ShapeKind::roundedRectangle).size(), 20u);

    EXPECT_TRUE(ShapeGeometry::unitVertices(ShapeKind::polygon).empty());
    EXPECT_TRUE(ShapeGeometry::unitVertices(ShapeKind::line).empty());

    const auto pentagon = ShapeGeometry::unitVertices(ShapeKind::pentagon);
    ASSERT_EQ(pentagon.size(), 5u);
    EXPECT_NEAR(pentagon[1].u, 1, 1e-9);
    EXPECT_NEAR(pentagon[1].v, 0.382, 1e-3);
    EXPECT_NEAR(pentagon[2].u, 0.809, 1e-3);
    const auto lightning = ShapeGeometry::unitVertices(ShapeKind::lightning);
    ASSERT_EQ(lightning.size(), 6u);
    EXPECT_NEAR(lightning[0].u, 0.6667, 1e-4);
    EXPECT_NEAR(lightning[2].u, 0.4167, 1e-4);
    EXPECT_NEAR(lightning[5].u, 0.5833, 1e-4);

    // Every gallery outline spans the unit square exactly.
    for (int k = int(ShapeKind::roundedRectangle); k <= int(ShapeKind::lightning); ++k) {
        const auto kind = ShapeKind(k);
        if (!usesVertices(kind))
            continue;
        SCOPED_TRACE(k);
        const auto unit = ShapeGeometry::unitVertices(kind);
        ASSERT_FALSE(unit.empty());
        double minU = 1, maxU = 0, minV = 1, maxV = 0;
        for (const auto& p : unit) {
            minU = std::min(minU, p.u), maxU = std::max(maxU, p.u);
            minV = std::min(minV, p.v), maxV = std::max(maxV, p.v);
        }
        EXPECT_NEAR(minU, 0, 1e-9);
        EXPECT_NEAR(maxU, 1, 1e-9);
        EXPECT_NEAR(minV, 0, 1e-9);
        EXPECT_NEAR(maxV, 1, 1e-9);
    }
}

TEST(ShapeGeometryTest, CurvedOutlinesKeepTheirPointCountsBounded)
{
    const PixelRect huge{0, 0, 20000, 20000};
    EXPECT_EQ(ShapeGeometry::vertices(ShapeKind::calloutOval, huge, std::nullopt).size(), 256u + 2);
    EXPECT_EQ(ShapeGeometry::vertices(ShapeKind::calloutCloud, huge, std::nullopt).size(), 360u);
    EXPECT_EQ(ShapeGeometry::vertices(ShapeKind::heart, huge, std::nullopt).size(), 400u);
    const PixelRect tiny{0, 0, 2, 2};
    EXPECT_EQ(ShapeGeometry::vertices(ShapeKind::calloutOval, tiny, std::nullopt).size(), 24u + 2);
    EXPECT_EQ(ShapeGeometry::vertices(ShapeKind::calloutCloud, tiny, std::nullopt).size(), 32u);
    EXPECT_EQ(ShapeGeometry::vertices(ShapeKind::heart, tiny, std::nullopt).size(), 24u);
    // The heart starts at its dip on top and reaches the bottom tip halfway round.
    const auto heart = ShapeGeometry::vertices(ShapeKind::heart, {0, 0, 30, 30}, std::nullopt);
    EXPECT_EQ(heart.front().x, 15);
    EXPECT_LT(heart.front().y, 10);
    EXPECT_EQ(heart[heart.size() / 2], (PixelPoint{15, 29}));
}

TEST(ShapeRasterTest, PixelPathsAndRings)
{
    EXPECT_EQ(ShapeRaster::bezier({4, 4}, {4, 4}, {4, 4}, {4, 4}), (Points{{4, 4}}));
    EXPECT_EQ(ShapeRaster::bezier({0, 0}, {0, 0}, {0, 0}, {1, 0}), (Points{{0, 0}, {1, 0}}));
    // A long curve stays 8-connected without repeats.
    const Points curve = ShapeRaster::bezier({0, 0}, {40, -30}, {-20, 60}, {50, 20});
    for (size_t i = 1; i < curve.size(); ++i) {
        EXPECT_NE(curve[i], curve[i - 1]);
        EXPECT_LE(std::abs(curve[i].x - curve[i - 1].x), 1);
        EXPECT_LE(std::abs(curve[i].y - curve[i - 1].y), 1);
    }
    EXPECT_EQ(curve.back(), (PixelPoint{50, 20}));

    EXPECT_EQ(ShapeRaster::rectangleVertices({2, 3, 1, 1}), Points(4, PixelPoint{2, 3}));
    EXPECT_EQ(ShapeRaster::rectangleVertices({2, 3, 4, 2}), (Points{{2, 3}, {5, 3}, {5, 4}, {2, 4}}));
    EXPECT_TRUE(ShapeRaster::rectangleVertices({2, 3, 0, 2}).empty());

    EXPECT_EQ(ShapeRaster::ellipseOutline({6, 6, 1, 1}), Points(4, PixelPoint{6, 6}));
    const Points flat = ShapeRaster::ellipseOutline({0, 3, 5, 1});
    std::set<qint64> columns;
    for (const PixelPoint& p : flat) {
        EXPECT_EQ(p.y, 3);
        columns.insert(p.x);
    }
    EXPECT_EQ(columns, (std::set<qint64>{0, 1, 2, 3, 4}));
    // A circle's ring touches all four sides of its box and stays inside it.
    const Points ring = ShapeRaster::ellipseOutline({10, 10, 9, 9});
    EXPECT_EQ(PixelPoint::bounding(ring), (PixelRect{10, 10, 9, 9}));
    EXPECT_EQ(ShapeRaster::spans(ring).size(), 9u);
}

TEST(ShapeRasterTest, PolygonRowsSampleCentresWithHalfOpenEdges)
{
    struct Case {
        const char* name;
        Points polygon;
        Spans expected;
    };
    Spans square;
    for (qint64 y = 0; y < 9; ++y)
        square.push_back({0, y, 10, 1});
    const std::array cases{
        Case{"square", {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, square},
        Case{"triangle", {{2, 0}, {4, 4}, {0, 4}}, {{2, 0, 1, 1}, {2, 1, 2, 1}, {1, 2, 3, 1}, {1, 3, 4, 1}}},
        Case{"two vertices", {{0, 0}, {5, 5}}, {}},
        Case{"flat", {{0, 2}, {5, 2}, {9, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShapeRaster::polygonSpans(c.polygon), c.expected);
    }
    const std::vector<Vec> pixelSquare{{2, 3}, {5, 3}, {5, 4}, {2, 4}};
    EXPECT_EQ(ShapeRaster::fillPolygon(pixelSquare), (Spans{{2, 3, 3, 1}}));
    const std::vector<Vec> sliver{{2, 3.6}, {5, 3.6}, {5, 4.4}, {2, 4.4}};
    EXPECT_TRUE(ShapeRaster::fillPolygon(sliver).empty());
}

TEST(ShapeRasterTest, ThickOutlineFragments)
{
    // A single point: a square of side 2 around (px + 1, py + 1), or a disc of eight points.
    const Points dot{{3, 4}};
    EXPECT_EQ(ShapeRaster::outlinePolygons(dot, 1, CornerStyle::sharp),
              (std::vector<std::vector<Vec>>{{{3, 4}, {5, 4}, {5, 6}, {3, 6}}}));
    const auto disc = ShapeRaster::outlinePolygons(dot, 1, CornerStyle::roundedLight);
    ASSERT_EQ(disc.size(), 1u);
    EXPECT_EQ(disc[0].size(), 8u);
    EXPECT_DOUBLE_EQ(disc[0][0].x, 5);  // first point right of the centre (4, 5), radius 1
    EXPECT_DOUBLE_EQ(disc[0][0].y, 5);

    // Two points: two edges and a cap at each end.
    const auto segment = ShapeRaster::outlinePolygons(Points{{0, 0}, {10, 0}}, 3, CornerStyle::sharp);
    ASSERT_EQ(segment.size(), 4u);
    EXPECT_EQ(segment[2].size(), 4u);
    EXPECT_EQ(ShapeRaster::outlinePolygons(Points{{0, 0}, {10, 0}}, 3, CornerStyle::roundedMedium)[3].size(), 8u);

    // A repeated closing point changes nothing.
    const Points triangle{{0, 0}, {20, 0}, {0, 20}};
    const Points repeated{{0, 0}, {20, 0}, {20, 0}, {0, 20}, {0, 0}};
    EXPECT_EQ(ShapeRaster::outlinePolygons(triangle, 4, CornerStyle::roundedStrong),
              ShapeRaster::outlinePolygons(repeated, 4, CornerStyle::roundedStrong));

    // Sharp corners: miters up to the limit of 10, bevels beyond (a turn of more than about 168.5°).
    const Points needle{{0, 0}, {40, 0}, {0, 2}};
    const auto fragments = ShapeRaster::outlinePolygons(needle, 4, CornerStyle::sharp);
    ASSERT_EQ(fragments.size(), 6u);
    EXPECT_EQ(fragments[3].size(), 4u);  // right angle at (0, 0): miter
    EXPECT_EQ(fragments[4].size(), 3u);  // needle tip: bevel P1, P2, vertex
    EXPECT_EQ(fragments[4][2], (Vec{41, 1}));
    const Vec miterTip = fragments[3][1];
    EXPECT_NEAR(std::hypot(miterTip.x - 1, miterTip.y - 1), 2 * std::sqrt(2.0), 1e-9);

    // Spans and coverage shapes come from the same fragments.
    EXPECT_EQ(ShapeRaster::outlineCoverageShapes(needle, 4, CornerStyle::sharp).size(), fragments.size());
    Spans expected;
    for (const auto& f : fragments)
        for (const PixelRect& s : ShapeRaster::fillPolygon(f))
            expected.push_back(s);
    EXPECT_EQ(ShapeRaster::outlineSpans(needle, 4, CornerStyle::sharp), expected);
}

TEST(ShapeRasterTest, RoundedCornersCutTheEdgesShort)
{
    const Points square{{0, 0}, {30, 0}, {30, 30}, {0, 30}};
    const auto sharp = ShapeRaster::outlinePolygons(square, 4, CornerStyle::sharp);
    const auto rounded = ShapeRaster::outlinePolygons(square, 4, CornerStyle::roundedStrong);
    // Sharp edges run vertex to vertex; with a radius of 8 the edges start 6 further in (radius − half).
    EXPECT_DOUBLE_EQ(sharp[0][0].x, 1);
    EXPECT_DOUBLE_EQ(rounded[0][0].x, 7);
    EXPECT_DOUBLE_EQ(rounded[0][1].x, 25);
    // The outer arc of each rounded corner keeps its radius of 8 around the arc centre.
    ASSERT_GT(rounded.size(), 4u);
    const Vec centre{7, 7};
    for (const Vec& p : rounded[4]) {
        const double d = std::hypot(p.x - centre.x, p.y - centre.y);
        EXPECT_TRUE(std::abs(d - 8) < 1e-9 || std::abs(d - 4) < 1e-9) << p.x << "," << p.y;
    }
}

TEST(ShapeTextureTest, ScanlineRunsMerge)
{
    struct Case {
        const char* name;
        Spans input;
        Spans expected;
    };
    const std::array cases{
        Case{"touching", {{0, 0, 3, 1}, {3, 0, 2, 1}}, {{0, 0, 5, 1}}},
        Case{"apart", {{0, 0, 2, 2}, {5, 1, 1, 1}}, {{0, 0, 2, 1}, {0, 1, 2, 1}, {5, 1, 1, 1}}},
        Case{"overlapping out of order", {{6, 2, 4, 1}, {0, 2, 3, 1}, {2, 2, 5, 1}}, {{0, 2, 10, 1}}},
        Case{"rows sorted", {{0, 5, 1, 1}, {0, 1, 1, 1}}, {{0, 1, 1, 1}, {0, 5, 1, 1}}},
        Case{"empty ones ignored", {{0, 0, 0, 5}, {1, 1, 4, 0}, {2, 2, -1, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergedScanlineRuns(c.input), c.expected);
    }
}

TEST(ShapeTextureTest, SeedsNoiseAndPaintRules)
{
    const std::uint64_t seed = textureSeed({10, 20, 30, 40});
    EXPECT_EQ(textureSeed({10, 20, 30, 40}), seed);
    EXPECT_NE(textureSeed({11, 20, 30, 40}), seed);
    EXPECT_NE(textureSeed({10, 21, 30, 40}), seed);
    EXPECT_NE(textureSeed({10, 20, 40, 30}), seed);

    constexpr RGBA color{255, 200, 100, 180};
    struct Share {
        ShapeTexture texture;
        double expected;
        std::uint8_t alpha;
    };
    const std::array shares{Share{ShapeTexture::solid, 1, 255},           Share{ShapeTexture::marker, 1, 128},
                            Share{ShapeTexture::watercolor, 1, 64},       Share{ShapeTexture::crayon, 0.45, 255},
                            Share{ShapeTexture::naturalPencil, 0.6, 255}, Share{ShapeTexture::oil, 0.7, 255}};
    for (const Share& s : shares) {
        SCOPED_TRACE(qPrintable(qv::rawString(s.texture)));
        int painted = 0;
        for (qint64 y = 0; y < 100; ++y)
            for (qint64 x = 0; x < 100; ++x) {
                const auto p = texturePaint(s.texture, color, x, y, seed);
                EXPECT_EQ(p, texturePaint(s.texture, color, x, y, seed));
                if (!p)
                    continue;
                ++painted;
                EXPECT_EQ(p->alpha, s.alpha);
                EXPECT_EQ(p->color.a, color.a);
            }
        EXPECT_NEAR(painted / 10000.0, s.expected, 0.03);
    }

    // Oil darkens by up to 35 %: from the colour itself at u = 0 to 165 for 255 near u = 0.7.
    for (qint64 x = 0; x < 2000; ++x) {
        const double u = textureNoise(x, 0, seed);
        const auto p = texturePaint(ShapeTexture::oil, color, x, 0, seed);
        ASSERT_EQ(p.has_value(), u < 0.7);
        if (p) {
            EXPECT_EQ(p->color.r, std::uint8_t((u / -0.7 * 0.35 + 1) * 255));
            EXPECT_GE(p->color.r, 165);
        }
    }
}

class ShapeStrokingTest : public testing::Test {
protected:
    static int changed(const Canvas& a, const Canvas& b)
    {
        int n = 0;
        for (qint64 y = 0; y < a.height(); ++y)
            for (qint64 x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }

    Canvas canvas{40, 40, RGBA::white};
    PaintUndoStack undo{20};
    const QString label = QStringLiteral("Polygon");
};

TEST_F(ShapeStrokingTest, PathsRecordWhatTheyPaint)
{
    EXPECT_EQ(strokePath({}, 3, RGBA::black, canvas, undo, label, AntialiasLevel::off, ShapeTexture::solid, 0),
              PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());

    const Points dot{{5, 5}};
    EXPECT_EQ(strokePath(dot, 1, RGBA::black, canvas, undo, label, AntialiasLevel::off, ShapeTexture::solid, 0),
              (PixelRect{5, 5, 1, 1}));
    EXPECT_EQ(canvas.pixel(5, 5), RGBA::black);
    EXPECT_EQ(undo.pendingLabel(), label);

    // Consecutive duplicates draw exactly what the path without them draws, in every mode.
    for (const AntialiasLevel aa : {AntialiasLevel::off, AntialiasLevel::medium}) {
        for (const ShapeTexture texture : {ShapeTexture::solid, ShapeTexture::crayon}) {
            Canvas a(40, 40, RGBA::white), b(40, 40, RGBA::white);
            PaintUndoStack ua(5), ub(5);
            const Points path{{2, 2}, {2, 2}, {20, 9}, {20, 9}, {30, 30}};
            const Points plain{{2, 2}, {20, 9}, {30, 30}};
            const PixelRect ra = strokePath(path, 4, RGBA::black, a, ua, label, aa, texture, 7);
            const PixelRect rb = strokePath(plain, 4, RGBA::black, b, ub, label, aa, texture, 7);
            EXPECT_EQ(ra, rb);
            EXPECT_TRUE(a.snapshotEquals(b));
            // Undo restores every changed pixel.
            ua.commit();
            ASSERT_TRUE(ua.undo(a));
            EXPECT_TRUE(a.snapshotEquals(Canvas(40, 40, RGBA::white)));
        }
    }
}

TEST_F(ShapeStrokingTest, OutlinesAndFills)
{
    // A thin triangle is its three closed Bresenham edges.
    const Points triangle{{5, 5}, {30, 8}, {12, 30}};
    Canvas thin(40, 40, RGBA::white);
    strokeOutline(triangle, 1, CornerStyle::sharp, RGBA::black, thin, undo, label, AntialiasLevel::off,
                  ShapeTexture::solid, 0);
    Canvas edges(40, 40, RGBA::white);
    for (size_t i = 0; i < 3; ++i)
        for (const PixelPoint& p : Bresenham::line(triangle[i], triangle[(i + 1) % 3]))
            edges.setPixel(p.x, p.y, RGBA::black);
    EXPECT_TRUE(thin.snapshotEquals(edges));

    // Thick and solid: the outline spans.
    Canvas thick(40, 40, RGBA::white);
    strokeOutline(triangle, 4, CornerStyle::sharp, RGBA::black, thick, undo, label, AntialiasLevel::off,
                  ShapeTexture::solid, 0);
    Canvas spans(40, 40, RGBA::white);
    for (const PixelRect& s : ShapeRaster::outlineSpans(triangle, 4, CornerStyle::sharp))
        spans.fill(s, RGBA::black);
    EXPECT_TRUE(thick.snapshotEquals(spans));

    // A polygon going there and back counts two vertices and is drawn as a thin path.
    const Points back{{5, 5}, {20, 5}, {20, 5}, {5, 5}};
    Canvas a(40, 40, RGBA::white), b(40, 40, RGBA::white);
    strokeOutline(back, 4, CornerStyle::roundedStrong, RGBA::black, a, undo, label, AntialiasLevel::off,
                  ShapeTexture::solid, 0);
    strokePath(Bresenham::line({5, 5}, {20, 5}), 4, RGBA::black, b, undo, label, AntialiasLevel::off,
               ShapeTexture::solid, 0);
    EXPECT_TRUE(a.snapshotEquals(b));

    // Spans are clipped; those outside or empty add nothing.
    const Spans fills{{-5, 1, 8, 1}, {50, 2, 3, 1}, {1, 3, 0, 1}, {38, 4, 5, 1}};
    EXPECT_EQ(fillSpans(fills, RGBA::black, canvas, undo, label), (PixelRect{0, 1, 40, 4}));

    // A translucent texture paints overlapping spans once.
    Canvas once(40, 40, RGBA::white), twice(40, 40, RGBA::white);
    fillTextured(Spans{{0, 0, 10, 1}}, ShapeTexture::marker, 0, RGBA::black, once, undo, label);
    fillTextured(Spans{{0, 0, 6, 1}, {4, 0, 6, 1}}, ShapeTexture::marker, 0, RGBA::black, twice, undo, label);
    EXPECT_TRUE(once.snapshotEquals(twice));
    EXPECT_EQ(changed(once, Canvas(40, 40, RGBA::white)), 10);
}

}  // namespace
