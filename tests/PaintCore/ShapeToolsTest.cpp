#include <gtest/gtest.h>

#include <array>

#include "PaintCore/Canvas.h"
#include "PaintCore/CurveTool.h"
#include "PaintCore/EllipseTool.h"
#include "PaintCore/LineTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PolygonShapeTool.h"
#include "PaintCore/PolygonTool.h"
#include "PaintCore/RectangleTool.h"
#include "PaintCore/ShapeGeometry.h"
#include "PaintCore/ShapeRaster.h"
#include "PaintCore/ShapeStroking.h"
#include "PaintCore/ToolContext.h"
#include "TestColors.h"

using namespace qv::paint;

namespace {

using qv::test::blue;
using qv::test::red;

class ShapeToolsTest : public testing::Test {
protected:
    ShapeToolsTest()
    {
        context.primary = red;
        context.secondary = blue;
        context.brushSize = 3;
    }

    PixelRect send(Tool& tool, const ToolEvent& event) { return tool.handle(event, canvas, undo, context); }

    Canvas canvas{40, 30, RGBA::white};
    PaintUndoStack undo{20};
    ToolContext context;
};

TEST_F(ShapeToolsTest, ClickLeavesNothingButRepaintsThePreview)
{
    LineTool line;
    RectangleTool rectangle;
    EllipseTool ellipse;
    PolygonShapeTool star(ShapeKind::star5);
    for (DragShapeTool* tool : std::array<DragShapeTool*, 4>{&line, &rectangle, &ellipse, &star}) {
        SCOPED_TRACE(qPrintable(tool->name()));
        EXPECT_EQ(send(*tool, ToolEvent::down(5, 5)), (PixelRect{2, 2, 7, 7}));
        EXPECT_EQ(tool->anchor(), (PixelPoint{5, 5}));
        EXPECT_EQ(send(*tool, ToolEvent::up(5, 5)), (PixelRect{2, 2, 7, 7}));
        EXPECT_FALSE(tool->takePending());
        EXPECT_FALSE(tool->preview());
        EXPECT_FALSE(tool->anchor());
        // Without a press, drags and releases do nothing.
        EXPECT_EQ(send(*tool, ToolEvent::drag(9, 9)), PixelRect::empty);
        EXPECT_EQ(send(*tool, ToolEvent::up(9, 9)), PixelRect::empty);
        EXPECT_FALSE(tool->takePending());
    }
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_TRUE(canvas.snapshotEquals(Canvas(40, 30, RGBA::white)));
}

TEST_F(ShapeToolsTest, DragAwayAndBackLeavesAOnePixelShape)
{
    RectangleTool rectangle;
    send(rectangle, ToolEvent::down(5, 5));
    send(rectangle, ToolEvent::drag(9, 7));
    send(rectangle, ToolEvent::drag(5, 5));
    send(rectangle, ToolEvent::up(5, 5));
    const auto pending = rectangle.takePending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->rect, (PixelRect{5, 5, 1, 1}));
    EXPECT_FALSE(rectangle.takePending());  // handed over once

    LineTool line;
    send(line, ToolEvent::down(5, 5));
    send(line, ToolEvent::drag(6, 5));
    send(line, ToolEvent::up(5, 5));
    const auto dot = line.takePending();
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->points, (std::vector<PixelPoint>{{5, 5}, {5, 5}}));
}

TEST_F(ShapeToolsTest, PreviewsFollowTheDragAndTheReleaseDecides)
{
    PolygonShapeTool triangle(ShapeKind::triangle);
    triangle.fill = ShapeFill::filledWithSecondary;
    send(triangle, ToolEvent::down(0, 0, true));
    // The old and the new preview area: (0, 0) grown by 3 and clipped, then the span to (10, 10) grown by 3.
    EXPECT_EQ(send(triangle, ToolEvent::drag(10, 10)), (PixelRect{0, 0, 14, 14}));
    EXPECT_EQ(
        triangle.preview(),
        (ShapePreview{ShapePreview::Polyline{{{5, 0}, {10, 10}, {0, 10}}, ShapeFill::filledWithSecondary, true}}));
    EXPECT_EQ(triangle.previewColors(), (ShapePreviewColors{blue, red}));
    EXPECT_EQ(send(triangle, ToolEvent::up(20, 4)), (PixelRect{0, 0, 14, 14}));
    const auto pending = triangle.takePending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->kind, PendingShape::Kind::shape(ShapeKind::triangle));
    EXPECT_EQ(pending->rect, (PixelRect{0, 0, 21, 5}));
    EXPECT_EQ(pending->points, (std::vector<PixelPoint>{{0, 0}}));
    EXPECT_TRUE(pending->secondaryButton);

    // Previews at and beyond the edge are clipped; thickness is at least 1.
    context.brushSize = -4;
    EllipseTool ellipse;
    EXPECT_EQ(send(ellipse, ToolEvent::down(0, 0)), (PixelRect{0, 0, 2, 2}));
    EXPECT_EQ(send(ellipse, ToolEvent::drag(-10, -10)), (PixelRect{0, 0, 2, 2}));
    EXPECT_EQ(send(ellipse, ToolEvent::down(-10, -10)), PixelRect::empty);
    EXPECT_EQ(send(ellipse, ToolEvent::drag(-20, -20)), PixelRect::empty);
    EXPECT_EQ(ellipse.cancel(), PixelRect::empty);
    EXPECT_FALSE(ellipse.anchor());

    // A line is always an outline in the pressing button's colour.
    LineTool line;
    line.fill = ShapeFill::interiorOnly;
    send(line, ToolEvent::down(3, 3, true));
    EXPECT_EQ(line.previewColors(), (ShapePreviewColors{blue, std::nullopt}));
    EXPECT_EQ(line.cancel(), (PixelRect{2, 2, 3, 3}));
    EXPECT_FALSE(line.preview());
}

TEST_F(ShapeToolsTest, ColoursFollowButtonAndFill)
{
    struct Case {
        ShapeFill fill;
        bool secondary;
        ShapePreviewColors expected;
    };
    const std::array cases{
        Case{ShapeFill::outline, false, {red, std::nullopt}},
        Case{ShapeFill::filledWithSecondary, false, {red, blue}},
        Case{ShapeFill::filledWithSecondary, true, {blue, red}},
        Case{ShapeFill::interiorOnly, true, {std::nullopt, red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fill) * 2 + c.secondary);
        RectangleTool rectangle;
        rectangle.fill = c.fill;
        send(rectangle, ToolEvent::down(4, 4, c.secondary));
        EXPECT_EQ(rectangle.previewColors(), c.expected);
        send(rectangle, ToolEvent::up(8, 8));
        EXPECT_EQ(rectangle.takePending()->previewColors(), c.expected);
    }
}

TEST_F(ShapeToolsTest, GalleryToolRefusesOtherKinds)
{
    PolygonShapeTool tool(ShapeKind::line);
    EXPECT_EQ(tool.kind(), ShapeKind::roundedRectangle);
    EXPECT_FALSE(tool.setKind(ShapeKind::polygon));
    EXPECT_TRUE(tool.setKind(ShapeKind::heart));
    EXPECT_EQ(tool.kind(), ShapeKind::heart);
    EXPECT_EQ(tool.name(), QStringLiteral("Shape"));
}

TEST_F(ShapeToolsTest, CurveChordAndControlPoints)
{
    struct Case {
        PixelPoint end;
        PixelPoint control1;
        PixelPoint control2;
    };
    const std::array cases{Case{{10, 5}, {3, 2}, {7, 3}}, Case{{-3, 0}, {-1, 0}, {-2, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.x);
        CurveTool curve;
        send(curve, ToolEvent::down(0, 0));
        EXPECT_EQ(curve.phase(), CurveTool::Phase::draggingChord);
        send(curve, ToolEvent::drag(c.end.x, c.end.y));
        send(curve, ToolEvent::up(c.end.x, c.end.y));
        EXPECT_EQ(curve.phase(), CurveTool::Phase::chordSet);
        EXPECT_EQ(curve.control1(), c.control1);
        EXPECT_EQ(curve.control2(), c.control2);
    }

    CurveTool curve;
    curve.fill = ShapeFill::filledWithSecondary;
    send(curve, ToolEvent::down(2, 2, true));
    send(curve, ToolEvent::drag(20, 2));
    EXPECT_EQ(curve.preview(), (ShapePreview{ShapePreview::Line{{2, 2}, {20, 2}, 3}}));
    send(curve, ToolEvent::up(20, 2));
    // The first bend moves only control1, the second only control2.
    send(curve, ToolEvent::down(5, 10));
    send(curve, ToolEvent::drag(6, 12));
    send(curve, ToolEvent::up(7, 14));
    EXPECT_EQ(curve.control1(), (PixelPoint{7, 14}));
    EXPECT_EQ(curve.control2(), (PixelPoint{14, 2}));
    EXPECT_EQ(curve.previewColors(), (ShapePreviewColors{blue, std::nullopt}));
    send(curve, ToolEvent::down(15, 0));
    EXPECT_FALSE(curve.takePending());
    EXPECT_EQ(send(curve, ToolEvent::up(16, 1)), (PixelRect{0, 0, 24, 18}));
    EXPECT_FALSE(curve.isBuilding());
    const auto pending = curve.takePending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->kind, PendingShape::Kind::curve());
    EXPECT_EQ(pending->fill, ShapeFill::outline);
    EXPECT_TRUE(pending->secondaryButton);
    EXPECT_EQ(pending->points, (std::vector<PixelPoint>{{2, 2}, {20, 2}, {7, 14}, {16, 1}}));
    EXPECT_FALSE(curve.takePending());
}

TEST_F(ShapeToolsTest, CurveClickCloseAndCancel)
{
    CurveTool curve;
    send(curve, ToolEvent::down(6, 6));
    EXPECT_EQ(send(curve, ToolEvent::up(6, 6)), (PixelRect{3, 3, 7, 7}));
    EXPECT_FALSE(curve.isBuilding());
    EXPECT_FALSE(curve.takePending());
    EXPECT_EQ(curve.close(canvas, undo, context), PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());

    // Closing while the chord is dragged draws the straight chord.
    context.brushSize = 1;
    send(curve, ToolEvent::down(2, 3));
    send(curve, ToolEvent::drag(12, 3));
    const PixelRect closed = curve.close(canvas, undo, context);
    EXPECT_EQ(closed, (PixelRect{1, 2, 13, 3}));
    for (qint64 x = 0; x < 40; ++x)
        EXPECT_EQ(canvas.pixel(x, 3), x >= 2 && x <= 12 ? red : RGBA::white) << x;
    EXPECT_EQ(undo.pendingLabel(), QStringLiteral("Curve"));
    EXPECT_FALSE(curve.isBuilding());
    EXPECT_FALSE(curve.preview());

    send(curve, ToolEvent::down(2, 3));
    send(curve, ToolEvent::drag(12, 3));
    send(curve, ToolEvent::up(12, 3));
    EXPECT_EQ(curve.cancel(), (PixelRect{1, 2, 13, 3}));
    EXPECT_FALSE(curve.isBuilding());
    EXPECT_EQ(send(curve, ToolEvent::drag(5, 5)), PixelRect::empty);
}

TEST_F(ShapeToolsTest, PolygonPressSequences)
{
    using Points = std::vector<PixelPoint>;
    struct Step {
        ToolEvent event;
        Points vertices;
        bool wantsClose = false;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::array cases{
        Case{"first side, a vertex, the last vertex again",
             {{ToolEvent::down(1, 1), {{1, 1}}},
              {ToolEvent::drag(9, 1), {{1, 1}}},
              {ToolEvent::up(10, 1), {{1, 1}, {10, 1}}},
              {ToolEvent::down(10, 10), {{1, 1}, {10, 1}, {10, 10}}},
              {ToolEvent::drag(12, 12), {{1, 1}, {10, 1}, {10, 10}}},
              {ToolEvent::up(12, 12), {{1, 1}, {10, 1}, {10, 10}}},
              {ToolEvent::down(10, 10), {{1, 1}, {10, 1}, {10, 10}}, true},
              {ToolEvent::up(10, 10), {{1, 1}, {10, 1}, {10, 10}}, true}}},
        Case{"with two vertices the last one is added again",
             {{ToolEvent::down(1, 1), {{1, 1}}},
              {ToolEvent::up(5, 1), {{1, 1}, {5, 1}}},
              {ToolEvent::down(5, 1), {{1, 1}, {5, 1}, {5, 1}}}}},
        Case{"a click forgets everything",
             {{ToolEvent::down(3, 3), {{3, 3}}}, {ToolEvent::up(3, 3), {}}, {ToolEvent::drag(4, 4), {}}}},
        Case{"a drag back to the start keeps one vertex",
             {{ToolEvent::down(3, 3), {{3, 3}}},
              {ToolEvent::drag(8, 3), {{3, 3}}},
              {ToolEvent::drag(3, 3), {{3, 3}}},
              {ToolEvent::up(3, 3), {{3, 3}}},
              {ToolEvent::down(8, 8), {{3, 3}, {8, 8}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonTool polygon;
        for (const Step& s : c.steps) {
            send(polygon, s.event);
            EXPECT_EQ(polygon.vertices(), s.vertices);
            EXPECT_EQ(polygon.wantsClose(), s.wantsClose);
        }
        EXPECT_FALSE(polygon.takePending());
    }
}

TEST_F(ShapeToolsTest, PolygonPreviewShowsTheRubberBand)
{
    PolygonTool polygon;
    polygon.fill = ShapeFill::filledWithSecondary;
    send(polygon, ToolEvent::down(1, 1));
    EXPECT_EQ(polygon.preview(),
              (ShapePreview{ShapePreview::Polyline{{{1, 1}}, ShapeFill::filledWithSecondary, false}}));
    send(polygon, ToolEvent::up(10, 1));
    send(polygon, ToolEvent::down(10, 10));
    EXPECT_EQ(send(polygon, ToolEvent::drag(12, 14)), (PixelRect{0, 0, 16, 18}));
    EXPECT_EQ(polygon.preview(), (ShapePreview{ShapePreview::Polyline{
                                     {{1, 1}, {10, 1}, {10, 10}, {12, 14}}, ShapeFill::filledWithSecondary, false}}));
    EXPECT_EQ(polygon.previewColors(), (ShapePreviewColors{red, blue}));
    EXPECT_EQ(polygon.cancel(), (PixelRect{0, 0, 16, 18}));
    EXPECT_TRUE(polygon.vertices().empty());
    EXPECT_FALSE(polygon.preview());
}

TEST_F(ShapeToolsTest, PolygonCloseDrawsWhatItHas)
{
    using Points = std::vector<PixelPoint>;
    const auto build = [&](PolygonTool& polygon, const Points& vertices) {
        send(polygon, ToolEvent::down(vertices[0].x, vertices[0].y));
        for (size_t i = 1; i < vertices.size(); ++i) {
            if (i > 1)
                send(polygon, ToolEvent::down(vertices[i].x, vertices[i].y));
            send(polygon, ToolEvent::up(vertices[i].x, vertices[i].y));
        }
    };
    const Points triangle{{2, 2}, {30, 4}, {10, 25}};
    const QString label = QStringLiteral("Polygon");
    context.brushSize = 3;

    struct Case {
        const char* name;
        Points vertices;
        ShapeFill fill;
        AntialiasLevel antialiasing;
        bool fills;
        bool outlines;
    };
    const std::array cases{
        Case{"one vertex", {{5, 5}}, ShapeFill::filledWithSecondary, AntialiasLevel::off, false, false},
        Case{"two vertices", {{5, 5}, {20, 9}}, ShapeFill::filledWithSecondary, AntialiasLevel::off, false, true},
        Case{"two vertices, interior only",
             {{5, 5}, {20, 9}},
             ShapeFill::interiorOnly,
             AntialiasLevel::off,
             false,
             false},
        Case{"interior only", triangle, ShapeFill::interiorOnly, AntialiasLevel::off, true, false},
        Case{"both", triangle, ShapeFill::filledWithSecondary, AntialiasLevel::off, true, true},
        Case{"both, anti-aliased", triangle, ShapeFill::filledWithSecondary, AntialiasLevel::medium, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.antialiasing = c.antialiasing;
        context.fillTexture = ShapeTexture::crayon;
        Canvas drawn(40, 30, RGBA::white);
        PaintUndoStack drawnUndo(5);
        PolygonTool polygon;
        polygon.fill = c.fill;
        build(polygon, c.vertices);
        const PixelRect preview = PreviewState::area(polygon.preview(), 3, drawn);
        const PixelRect result = polygon.close(drawn, drawnUndo, context);
        EXPECT_TRUE(polygon.vertices().empty());
        EXPECT_FALSE(polygon.preview());

        Canvas expected(40, 30, RGBA::white);
        PaintUndoStack expectedUndo(5);
        const std::uint64_t s = textureSeed(PixelPoint::bounding(c.vertices));
        PixelRect written = PixelRect::empty;
        if (c.fills) {
            if (isOn(c.antialiasing)) {
                std::vector<Vec> v;
                for (const PixelPoint& p : c.vertices)
                    v.push_back({double(p.x), double(p.y)});
                const std::array shape{CoverageShape::polygon(v)};
                written = fillCoverage(shape, blue, 3, expected, expectedUndo, label, ShapeTexture::crayon, s);
            } else {
                written = fillTextured(ShapeRaster::polygonSpans(c.vertices), ShapeTexture::crayon, s, blue, expected,
                                       expectedUndo, label);
            }
        }
        if (c.outlines)
            written = written.united(strokeOutline(c.vertices, 3, CornerStyle::sharp, red, expected, expectedUndo,
                                                   label, c.antialiasing, ShapeTexture::solid, s));
        EXPECT_TRUE(drawn.snapshotEquals(expected));
        EXPECT_EQ(result, written.united(preview));
        EXPECT_EQ(drawnUndo.hasPendingAction(), c.fills || c.outlines);
        if (drawnUndo.hasPendingAction()) {
            EXPECT_EQ(drawnUndo.pendingLabel(), label);
        }
    }
}

}  // namespace
