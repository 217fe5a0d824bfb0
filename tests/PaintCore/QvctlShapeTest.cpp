#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "PaintCore/Canvas.h"
#include "PaintCore/CurveTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PolygonShapeTool.h"
#include "PaintCore/PolygonTool.h"
#include "PaintCore/RectangleTool.h"
#include "PaintCore/TexturedBrushTool.h"
#include "PaintCore/ToolContext.h"
#include "QvctlPaintRunner.h"

using namespace qv::paint;

namespace {

using Outcome = qv::paint::test::QvctlOutcome;

class QvctlShapeTest : public testing::Test {
protected:
    Outcome replay(const QByteArray& script)
    {
        return qv::paint::test::replayScript(dir, script, QStringLiteral("40x30"));
    }

    QTemporaryDir dir;
};

TEST_F(QvctlShapeTest, ReplaysShapesLikeTheDocument)
{
    const Outcome r = replay(R"({"steps": [
        {"options": {"primary": "ff0000ff", "secondary": "0000ffff", "brushSize": 3,
                     "shapeFill": "filledWithSecondary", "outlineTexture": "crayon"}},
        {"tool": "rectangle", "press": [2, 2], "drag": [[12, 10]]},
        {"pending": "move", "by": [3, 1]},
        {"tool": "shape", "shape": "triangle", "press": [20, 2], "drag": [[35, 20]], "corners": "roundedMedium"},
        {"tool": "polygon", "press": [2, 20], "drag": [[10, 28]]},
        {"tool": "polygon", "press": [2, 28]},
        {"tool": "polygon", "press": [2, 28]},
        {"tool": "curve", "press": [5, 5], "drag": [[35, 5]]},
        {"tool": "curve", "press": [15, 15]},
        {"tool": "curve", "press": [25, 0]},
        {"tool": "texturedBrush", "brush": "crayon", "seed": 9, "press": [0, 29], "drag": [[39, 15]]},
        {"undo": 1}, {"redo": 1}
    ]})");
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);

    // The same gestures through the library.
    Canvas canvas(40, 30, RGBA::white);
    PaintUndoStack undo(100);
    ToolContext context;
    context.primary = {255, 0, 0, 255};
    context.secondary = {0, 0, 255, 255};
    context.brushSize = 3;
    context.outlineTexture = ShapeTexture::crayon;
    const auto gesture = [&](Tool& tool, std::vector<PixelPoint> points) {
        tool.handle(ToolEvent::down(points.front().x, points.front().y), canvas, undo, context);
        for (size_t i = 1; i < points.size(); ++i)
            tool.handle(ToolEvent::drag(points[i].x, points[i].y), canvas, undo, context);
        tool.handle(ToolEvent::up(points.back().x, points.back().y), canvas, undo, context);
    };
    const auto commit = [&](PendingShape shape) {
        shape.context = context;
        shape.commit(canvas, undo);
        undo.commit();
    };

    RectangleTool rectangle;
    rectangle.fill = ShapeFill::filledWithSecondary;
    gesture(rectangle, {{2, 2}, {12, 10}});
    const PendingShape moved = rectangle.takePending()->moved(3, 1);
    context.corners = CornerStyle::roundedMedium;  // the shape step's own option restyles it before the commit
    commit(moved);

    PolygonShapeTool triangle(ShapeKind::triangle);
    triangle.fill = ShapeFill::filledWithSecondary;
    gesture(triangle, {{20, 2}, {35, 20}});
    commit(*triangle.takePending());

    PolygonTool polygon;
    polygon.fill = ShapeFill::filledWithSecondary;
    gesture(polygon, {{2, 20}, {10, 28}});
    gesture(polygon, {{2, 28}});
    gesture(polygon, {{2, 28}});
    ASSERT_TRUE(polygon.wantsClose());
    polygon.close(canvas, undo, context);
    undo.commit();

    CurveTool curve;
    gesture(curve, {{5, 5}, {35, 5}});
    gesture(curve, {{15, 15}});
    gesture(curve, {{25, 0}});
    commit(*curve.takePending());

    TexturedBrushTool crayon(BrushKind::crayon, 9);
    gesture(crayon, {{0, 29}, {39, 15}});
    undo.commit();

    EXPECT_EQ(r.out, (QStringList{QStringLiteral("size 40x30"), qv::paint::test::canvasShaLine(canvas),
                                  QStringLiteral("undo Rectangle"), QStringLiteral("undo Shape"),
                                  QStringLiteral("undo Polygon"), QStringLiteral("undo Curve"),
                                  QStringLiteral("undo TexturedBrush")}));
}

TEST_F(QvctlShapeTest, RefusesBadShapeSteps)
{
    struct Case {
        const char* script;
        const char* message;
    };
    const std::array cases{
        Case{R"({"steps": [{"pending": "commit"}]})", "step 1: there is no pending shape"},
        Case{R"({"steps": [{"tool": "shape", "shape": "line", "press": [1, 1]}]})",
             "step 1: 'shape' must be a gallery"},
        Case{R"({"steps": [{"tool": "texturedBrush", "brush": "airbrush", "press": [1, 1]}]})",
             "step 1: 'brush' must be a textured brush"},
        Case{R"({"steps": [{"tool": "line", "press": [1, 1], "seed": 3}]})", "step 1: 'brush' and 'seed' apply"},
        Case{R"({"steps": [{"options": {"shapeFill": "both"}}]})", "step 1: 'shapeFill' must be one of"},
        Case{R"({"steps": [{"tool": "ellipse", "press": [0, 0], "drag": [[5, 5]]},
                           {"pending": "resize", "rect": [0, 0, 20000, 5001]}]})",
             "step 2: 'rect' is more than 100000000 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome r = replay(c.script);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << qPrintable(r.err);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.png"))));
    }
}

}  // namespace
