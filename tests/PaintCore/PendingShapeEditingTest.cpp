#include <gtest/gtest.h>

#include <array>

#include "PaintCore/Canvas.h"
#include "PaintCore/CanvasScale.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PendingShape.h"
#include "PaintCore/ShapeRaster.h"
#include "PaintCore/ToolContext.h"
#include "TestColors.h"

using namespace qv::paint;

namespace {

using qv::test::blue;
using qv::test::red;

ToolContext makeContext(qint64 brushSize)
{
    ToolContext c;
    c.primary = red;
    c.secondary = blue;
    c.brushSize = brushSize;
    return c;
}

TEST(PendingShapeEditingTest, RepaintRectangles)
{
    struct Case {
        const char* name;
        PixelRect rect;
        qint64 brushSize;
        PixelRect expected;
    };
    const std::array cases{
        Case{"brush 3", {10, 10, 5, 5}, 3, {7, 7, 11, 11}},
        Case{"brush 1", {10, 10, 5, 5}, 1, {9, 9, 7, 7}},
        Case{"brush 0", {10, 10, 5, 5}, 0, {9, 9, 7, 7}},
        Case{"empty", {10, 10, 0, 5}, 3, PixelRect::empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PendingShape::rectangle(c.rect, ShapeFill::outline, makeContext(c.brushSize), false).repaintRect(),
                  c.expected);
    }
}

TEST(PendingShapeEditingTest, PreviewsAndColours)
{
    const ToolContext context = makeContext(2);
    const PendingShape swapped = PendingShape::rectangle({1, 1, 5, 5}, ShapeFill::filledWithSecondary, context, true);
    EXPECT_EQ(swapped.previewColors(), (ShapePreviewColors{blue, red}));
    PendingShape outline = swapped;
    outline.fill = ShapeFill::outline;
    EXPECT_EQ(outline.previewColors(), (ShapePreviewColors{blue, std::nullopt}));
    PendingShape interior = swapped;
    interior.fill = ShapeFill::interiorOnly;
    EXPECT_EQ(interior.previewColors(), (ShapePreviewColors{std::nullopt, red}));
    EXPECT_EQ(interior.preview(), (ShapePreview{ShapePreview::Rect{{1, 1, 5, 5}, ShapeFill::interiorOnly}}));

    PendingShape line = PendingShape::line({0, 0}, {4, 4}, context, false);
    line.fill = ShapeFill::filledWithSecondary;
    EXPECT_EQ(line.previewColors(), (ShapePreviewColors{red, std::nullopt}));
    EXPECT_EQ(line.preview(), (ShapePreview{ShapePreview::Line{{0, 0}, {4, 4}, 2}}));

    const auto right =
        PendingShape::shape(ShapeKind::rightTriangle, {0, 0, 10, 10}, {8, 1}, ShapeFill::outline, context, false);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->points, (std::vector<PixelPoint>{{9, 0}}));
    EXPECT_EQ(right->preview(),
              (ShapePreview{ShapePreview::Polyline{{{9, 0}, {0, 0}, {9, 9}}, ShapeFill::outline, true}}));

    // A value without the points its kind needs has no preview and paints nothing.
    PendingShape broken = PendingShape::curve({0, 0}, {1, 1}, {2, 2}, {3, 3}, context, false);
    broken.points.pop_back();
    EXPECT_FALSE(broken.preview());
    Canvas canvas(10, 10, RGBA::white);
    PaintUndoStack undo(5);
    EXPECT_EQ(broken.commit(canvas, undo), PixelRect::empty);
    EXPECT_EQ(PendingShape::ellipse({2, 2, 0, 3}, ShapeFill::outline, context, false).commit(canvas, undo),
              PixelRect::empty);
    EXPECT_FALSE(undo.hasPendingAction());
}

TEST(PendingShapeEditingTest, MovesAndResizes)
{
    const ToolContext context = makeContext(1);
    const PendingShape curve = PendingShape::curve({2, 2}, {9, 4}, {3, 8}, {7, 1}, context, false);
    const PendingShape moved = curve.moved(3, -2);
    EXPECT_EQ(moved.rect, (PixelRect{5, -1, 8, 8}));
    EXPECT_EQ(moved.points, (std::vector<PixelPoint>{{5, 0}, {12, 2}, {6, 6}, {10, -1}}));
    EXPECT_EQ(moved.kind, curve.kind);
    EXPECT_EQ(moved.context, curve.context);
    // View points at 200 % zoom: 7 points right is 3.5 pixels, rounded away from zero.
    const CanvasScale zoomed(ZoomLevel::fromPercent(200), 1);
    EXPECT_EQ(curve.moved(QPointF(10, 10), QPointF(17, 6), zoomed).rect, (PixelRect{6, -1, 8, 8}));

    const PendingShape line = PendingShape::line({0, 0}, {10, 0}, context, false);
    EXPECT_EQ(line.resized({0, 0, 0, 5}), line);
    const PendingShape longer = line.resized({0, 0, 21, 1});
    EXPECT_EQ(longer.points, (std::vector<PixelPoint>{{0, 0}, {20, 0}}));
    // An old height of 1 maps to the new middle row.
    EXPECT_EQ(line.resized({4, 10, 11, 7}).points, (std::vector<PixelPoint>{{4, 13}, {14, 13}}));
    EXPECT_EQ(curve.resized({0, 0, 15, 7}).points, (std::vector<PixelPoint>{{0, 1}, {14, 3}, {2, 6}, {10, 0}}));

    const auto star =
        PendingShape::shape(ShapeKind::rightTriangle, {0, 0, 10, 10}, {9, 9}, ShapeFill::outline, context, false);
    const PendingShape grown = star->resized({0, 0, 31, 17});
    EXPECT_EQ(grown.points, (std::vector<PixelPoint>{{30, 16}}));
    EXPECT_EQ(grown.rect, (PixelRect{0, 0, 31, 17}));
    EXPECT_EQ(grown.fill, star->fill);
    // Dragging the bottom-right handle by 5 pixels.
    EXPECT_EQ(star->resized(SelectionHandle::bottomRight, QPointF(10, 10), QPointF(15, 15), CanvasScale::normal()).rect,
              (PixelRect{0, 0, 15, 15}));
}

TEST(PendingShapeEditingTest, HitTestFindsHandlesAndTheBody)
{
    const PendingShape shape = PendingShape::ellipse({100, 100, 50, 40}, ShapeFill::outline, makeContext(1), false);
    const CanvasScale scale = CanvasScale::normal();
    const QPointF origin(0, 0);
    // The body is the rectangle grown by one pixel, (99, 99) to (151, 141), plus 4 points around it.
    struct Case {
        QPointF point;
        std::optional<PendingShape::Hit> expected;
    };
    const auto body = PendingShape::Hit::body();
    const std::array cases{
        Case{{100, 100}, PendingShape::Hit::onHandle(SelectionHandle::topLeft)},
        Case{{150, 140}, PendingShape::Hit::onHandle(SelectionHandle::bottomRight)},
        Case{{125, 120}, body},
        Case{{95, 110}, body},
        Case{{94.9, 110}, std::nullopt},
        Case{{110, 95}, body},
        Case{{110, 94.9}, std::nullopt},
        Case{{154.9, 110}, body},
        Case{{155, 110}, std::nullopt},
        Case{{110, 144.9}, body},
        Case{{110, 145}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.point.x()).arg(c.point.y()).toStdString());
        EXPECT_EQ(shape.hitTest(c.point, scale, origin), c.expected);
    }
    // A thick outline grows the body by half its thickness, rounded up.
    PendingShape thick = shape;
    thick.context.brushSize = 7;
    EXPECT_EQ(thick.hitTest({92, 110}, scale, origin), body);
    EXPECT_EQ(thick.hitTest({91.9, 110}, scale, origin), std::nullopt);
    EXPECT_EQ(
        PendingShape::rectangle({5, 5, 0, 0}, ShapeFill::outline, makeContext(1), false).hitTest({5, 5}, scale, origin),
        std::nullopt);
}

TEST(PendingShapeEditingTest, CommitPaintsTheInteriorThenTheOutline)
{
    Canvas canvas(20, 20, RGBA::white);
    PaintUndoStack undo(5);
    const PendingShape rect =
        PendingShape::rectangle({2, 3, 6, 5}, ShapeFill::filledWithSecondary, makeContext(1), false);
    EXPECT_EQ(rect.commit(canvas, undo), (PixelRect{2, 3, 6, 5}));
    EXPECT_EQ(undo.pendingLabel(), QStringLiteral("Rectangle"));
    for (qint64 y = 0; y < 20; ++y)
        for (qint64 x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x <= 7 && y >= 3 && y <= 7;
            const bool edge = inside && (x == 2 || x == 7 || y == 3 || y == 7);
            EXPECT_EQ(canvas.pixel(x, y), edge ? red : inside ? blue : RGBA::white) << x << "," << y;
        }

    // Interior only: no outline at all.
    Canvas filled(20, 20, RGBA::white);
    PendingShape interior = rect;
    interior.fill = ShapeFill::interiorOnly;
    interior.commit(filled, undo);
    EXPECT_EQ(filled.pixel(2, 3), blue);
    EXPECT_EQ(filled.pixel(7, 7), blue);

    // An ellipse without antialiasing: the ring over the row spans of the ring.
    Canvas ellipse(20, 20, RGBA::white);
    PaintUndoStack ellipseUndo(5);
    PendingShape::ellipse({1, 1, 15, 11}, ShapeFill::filledWithSecondary, makeContext(1), false)
        .commit(ellipse, ellipseUndo);
    Canvas expected(20, 20, RGBA::white);
    const auto ring = ShapeRaster::ellipseOutline({1, 1, 15, 11});
    for (const PixelRect& s : ShapeRaster::spans(ring))
        expected.fill(s, blue);
    for (const PixelPoint& p : ring)
        expected.setPixel(p.x, p.y, red);
    EXPECT_TRUE(ellipse.snapshotEquals(expected));
    EXPECT_EQ(ellipseUndo.pendingLabel(), QStringLiteral("Ellipse"));
}

TEST(PendingShapeEditingTest, TexturedCommitIsReproducible)
{
    const Canvas base = Canvas(60, 50, RGBA{40, 160, 90, 255});
    for (const AntialiasLevel aa : {AntialiasLevel::off, AntialiasLevel::medium}) {
        SCOPED_TRACE(int(aa));
        ToolContext context = makeContext(5);
        context.antialiasing = aa;
        context.corners = CornerStyle::roundedMedium;
        context.outlineTexture = ShapeTexture::crayon;
        context.fillTexture = ShapeTexture::oil;
        const auto shape = PendingShape::shape(ShapeKind::star5, {8, 6, 40, 36}, {8, 6}, ShapeFill::filledWithSecondary,
                                               context, false);
        ASSERT_TRUE(shape);

        Canvas first = base.clone(), second = base.clone();
        PaintUndoStack undoFirst(5), undoSecond(5);
        const PixelRect a = shape->commit(first, undoFirst);
        const PixelRect b = shape->commit(second, undoSecond);
        EXPECT_FALSE(a.isEmpty());
        EXPECT_EQ(a, b);
        EXPECT_EQ(first.pixelBytes(), second.pixelBytes());
        EXPECT_FALSE(first.snapshotEquals(base));

        // Another outline texture paints other pixels.
        PendingShape chalk = *shape;
        chalk.context.outlineTexture = ShapeTexture::naturalPencil;
        Canvas third = base.clone();
        PaintUndoStack undoThird(5);
        chalk.commit(third, undoThird);
        EXPECT_FALSE(third.snapshotEquals(first));

        // Moved by one pixel, the grain is another: the picture is not the first one shifted.
        Canvas shifted = base.clone();
        PaintUndoStack undoShifted(5);
        shape->moved(1, 0).commit(shifted, undoShifted);
        bool same = true;
        for (qint64 y = 0; y < 50 && same; ++y)
            for (qint64 x = 0; x < 59 && same; ++x)
                same = first.pixel(x, y) == shifted.pixel(x + 1, y);
        EXPECT_FALSE(same);

        // Undo gives the base back.
        undoFirst.commit();
        ASSERT_TRUE(undoFirst.undo(first));
        EXPECT_TRUE(first.snapshotEquals(base));
    }
}

}  // namespace
