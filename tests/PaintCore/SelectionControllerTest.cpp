#include <gtest/gtest.h>

#include <array>

#include "NumberedCanvas.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PngEncoder.h"
#include "PaintCore/SelectionController.h"

using namespace qv::paint;
using qv::paint::test::numberedCanvas;
using qv::paint::test::numberedPixel;

namespace {

constexpr RGBA kBackground{9, 8, 7, 255};
constexpr std::uint8_t kTag = 150;

/// Keeps what it was asked to encode instead of encoding it.
class RecordingEncoder final : public PngEncoder {
public:
    std::optional<QByteArray> encodePng(qint64 width, qint64 height, std::span<const std::uint8_t> rgba) const override
    {
        ++calls;
        lastWidth = width;
        lastHeight = height;
        last.assign(rgba.begin(), rgba.end());
        return QByteArray("png");
    }
    mutable int calls = 0;
    mutable qint64 lastWidth = 0, lastHeight = 0;
    mutable std::vector<std::uint8_t> last;
};

class SelectionControllerTest : public testing::Test {
protected:
    Canvas canvas = numberedCanvas(8, 8, kTag);
    PaintUndoStack undo{50};
    SelectionController selection;

    void markTriangle()
    {
        // Rows 1 ... 3 of the box select 3, 2 and 1 pixels from the left; row 4 none.
        selection.begin(SelectionShape::freeform({{1, 1}, {5, 1}, {1, 5}}), canvas);
    }
};

TEST_F(SelectionControllerTest, LiftingFreeformLeavesTransparentBlackOutsideTheOutline)
{
    const Canvas before = canvas.clone();
    markTriangle();
    EXPECT_EQ(selection.finishMarking(), PixelRect::empty);
    const PixelRect changed = selection.lift(canvas, undo, kBackground);

    ASSERT_TRUE(selection.floating());
    const FloatingSelection& f = *selection.floating();
    EXPECT_EQ(f.rect, (PixelRect{1, 1, 4, 4}));
    for (qint64 y = 0; y < 4; ++y)
        for (qint64 x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool inside = x + y < 3;
            const RGBA lifted = f.pixels[size_t(y * 4 + x)];
            EXPECT_EQ(lifted, inside ? numberedPixel(1 + x, 1 + y, kTag) : RGBA::clear);
            EXPECT_EQ(canvas.pixel(1 + x, 1 + y), inside ? kBackground : numberedPixel(1 + x, 1 + y, kTag));
        }
    EXPECT_EQ(changed, (PixelRect{1, 1, 3, 3}));
    // One record per row run, each taken before its pixels changed: undo brings the picture back.
    EXPECT_EQ(undo.pendingPatchCount(), 3);
    EXPECT_EQ(undo.pendingLabel(), SelectionController::undoLabel());
    undo.commit();
    ASSERT_TRUE(undo.undo(canvas));
    EXPECT_TRUE(canvas.snapshotEquals(before));
}

TEST_F(SelectionControllerTest, RunsOfEqualExtentMergeIntoOneRecord)
{
    selection.begin(SelectionShape::freeform({{2, 1}, {6, 1}, {6, 5}, {2, 5}}), canvas);
    EXPECT_EQ(selection.lift(canvas, undo, kBackground), (PixelRect{2, 1, 4, 4}));
    EXPECT_EQ(undo.pendingPatchCount(), 1);
    EXPECT_EQ(canvas.pixel(5, 4), kBackground);
    EXPECT_EQ(canvas.pixel(6, 4), numberedPixel(6, 4, kTag));
}

TEST_F(SelectionControllerTest, MarkingRefusesShapesThatSelectNothing)
{
    struct Case {
        const char* name;
        SelectionShape shape;
    };
    const std::array cases{
        Case{"two points", SelectionShape::freeform({{0, 0}, {5, 5}})},
        Case{"collinear", SelectionShape::freeform({{1, 2}, {4, 2}, {6, 2}})},
        Case{"off the canvas", SelectionShape::rectangular({20, 20, 4, 4})},
        Case{"empty rectangle", SelectionShape::rectangular({1, 1, 0, 4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selection.begin(SelectionShape::rectangular({0, 0, 2, 2}), canvas);
        selection.begin(c.shape, canvas);
        EXPECT_FALSE(selection.hasSelection());
        EXPECT_EQ(selection.rect(), PixelRect::empty);
    }

    // An outline between pixel centres encloses none: finishing gives the old rectangle back for redrawing.
    selection.begin(SelectionShape::freeform({{1, 1}, {2, 1}, {1, 2}}), canvas);
    EXPECT_TRUE(selection.hasSelection());
    EXPECT_EQ(selection.finishMarking(), (PixelRect{1, 1, 1, 1}));
    EXPECT_FALSE(selection.hasSelection());

    selection.begin(SelectionShape::rectangular({-3, 6, 10, 10}), canvas);
    EXPECT_EQ(selection.rect(), (PixelRect{0, 6, 7, 2}));
    EXPECT_EQ(selection.outline(), SelectionShape::rectangular({0, 6, 7, 2}));
}

TEST_F(SelectionControllerTest, InvertingMakesAMaskOverTheBounds)
{
    selection.begin(SelectionShape::rectangular({2, 2, 2, 2}), canvas);
    EXPECT_FALSE(selection.maskEdges());
    EXPECT_EQ(selection.invert(canvas.bounds()), canvas.bounds());
    EXPECT_EQ(selection.rect(), canvas.bounds());
    const auto edges = selection.maskEdges();
    ASSERT_TRUE(edges);
    EXPECT_EQ(edges->size(), 8u);

    // Inverting twice gives the first pixels back as a mask.
    EXPECT_EQ(selection.invert(canvas.bounds()), canvas.bounds());
    EXPECT_EQ(*selection.maskEdges(), (std::vector<SelectionController::MaskEdge>{
                                          {{2, 2}, {4, 2}}, {{4, 4}, {2, 4}}, {{2, 2}, {2, 4}}, {{4, 4}, {4, 2}}}));

    // Everything selected: inverting leaves nothing.
    selection.begin(SelectionShape::rectangular(canvas.bounds()), canvas);
    EXPECT_EQ(selection.invert(canvas.bounds()), canvas.bounds());
    EXPECT_FALSE(selection.hasSelection());

    selection.begin(SelectionShape::rectangular({0, 0, 2, 2}), canvas);
    selection.lift(canvas, undo, kBackground);
    EXPECT_EQ(selection.invert(canvas.bounds()), PixelRect::empty);
    EXPECT_TRUE(selection.floating());
}

TEST_F(SelectionControllerTest, MovingKeepsTheCachedEdgesRelativeToTheRectangle)
{
    selection.begin(SelectionShape::rectangular({0, 0, 8, 4}), canvas);
    selection.invert(canvas.bounds());
    const auto before = *selection.maskEdges();
    selection.lift(canvas, undo, kBackground);
    selection.move(3, -2);
    EXPECT_EQ(selection.rect(), (PixelRect{3, -2, 8, 8}));
    const auto after = *selection.maskEdges();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].from, (PixelPoint{before[i].from.x + 3, before[i].from.y - 2}));
        EXPECT_EQ(after[i].to, (PixelPoint{before[i].to.x + 3, before[i].to.y - 2}));
    }
}

TEST_F(SelectionControllerTest, DeletingFillsOrDropsTheFloatingSelection)
{
    markTriangle();
    EXPECT_EQ(selection.deleteSelection(canvas, undo, kBackground), (PixelRect{1, 1, 3, 3}));
    EXPECT_EQ(canvas.pixel(1, 3), kBackground);
    EXPECT_EQ(canvas.pixel(2, 3), numberedPixel(2, 3, kTag));
    EXPECT_TRUE(selection.hasSelection());
    undo.commit();

    const Canvas afterLift = [&] {
        selection.lift(canvas, undo, kBackground);
        return canvas.clone();
    }();
    undo.commit();
    EXPECT_EQ(selection.deleteSelection(canvas, undo, kBackground), PixelRect::empty);
    EXPECT_FALSE(selection.hasSelection());
    EXPECT_FALSE(selection.floating());
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_TRUE(canvas.snapshotEquals(afterLift));
}

TEST_F(SelectionControllerTest, CroppingFillsUnselectedPixelsWithTheBackground)
{
    markTriangle();
    const auto cropped = selection.croppedCanvas(canvas, RGBA{1, 2, 3, 4});
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->width(), 4);
    EXPECT_EQ(cropped->pixel(0, 0), numberedPixel(1, 1, kTag));
    EXPECT_EQ(cropped->pixel(3, 0), (RGBA{1, 2, 3, 4}));
    EXPECT_EQ(cropped->pixel(0, 3), (RGBA{1, 2, 3, 4}));

    selection.lift(canvas, undo, kBackground);
    EXPECT_FALSE(selection.croppedCanvas(canvas, kBackground));
}

TEST_F(SelectionControllerTest, CopyingHandsTheEncoderTransparentBlackOutsideTheOutline)
{
    RecordingEncoder encoder;
    EXPECT_FALSE(selection.copyToPasteboardData(canvas, encoder));
    markTriangle();
    ASSERT_TRUE(selection.copyToPasteboardData(canvas, encoder));
    EXPECT_EQ(encoder.lastWidth, 4);
    EXPECT_EQ(encoder.lastHeight, 4);
    const std::vector<std::uint8_t> expectedFirstRow{1, 1, kTag, 255, 2, 1, kTag, 255, 3, 1, kTag, 255, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(encoder.last.begin(), encoder.last.begin() + 16), expectedFirstRow);

    // A selection stamped partly off the canvas is refused until marked anew.
    selection.begin(SelectionShape::rectangular({0, 0, 2, 2}), canvas);
    selection.lift(canvas, undo, kBackground);
    selection.move(-1, 0);
    selection.stamp(canvas, undo, std::nullopt);
    EXPECT_EQ(selection.rect(), (PixelRect{-1, 0, 2, 2}));
    EXPECT_FALSE(selection.copyToPasteboardData(canvas, encoder));
    EXPECT_EQ(selection.lift(canvas, undo, kBackground), PixelRect::empty);
}

TEST_F(SelectionControllerTest, PastingTakesTheFirstPixelsOnly)
{
    selection.setTransparent(true);
    const std::vector<RGBA> pixels{RGBA::white, RGBA::black, kBackground, RGBA::clear, RGBA::white};
    EXPECT_FALSE(selection.pasteFrom(pixels, {0, 0, 3, 2}));
    EXPECT_FALSE(selection.hasSelection());
    EXPECT_FALSE(selection.pasteFrom(pixels, {0, 0, 0, 2}));

    ASSERT_TRUE(selection.pasteFrom(pixels, {5, 6, 2, 2}));
    EXPECT_EQ(selection.floating()->pixels, (std::vector<RGBA>{RGBA::white, RGBA::black, kBackground, RGBA::clear}));
    EXPECT_TRUE(selection.floating()->isTransparent);
    EXPECT_EQ(canvas.pixel(5, 6), numberedPixel(5, 6, kTag));

    selection.setTransparent(false);
    EXPECT_FALSE(selection.floating()->isTransparent);
    selection.clear();
    EXPECT_FALSE(selection.isTransparent());
    selection.setTransparent(true);
    selection.clear();
    EXPECT_TRUE(selection.isTransparent());
}

TEST_F(SelectionControllerTest, StampingLeavesOutTransparentAndUnselectedPixels)
{
    constexpr RGBA key{10, 20, 30, 255};
    struct Case {
        const char* name;
        std::vector<RGBA> pixels;
        std::optional<RGBA> transparent;
        PixelRect changed;
        std::vector<RGBA> row;  // canvas row 0, columns 0 ... 2, afterwards
    };
    const RGBA a{1, 1, 1, 255}, half{200, 0, 0, 128};
    const std::array cases{
        Case{"opaque", {key, a, half}, std::nullopt, {0, 0, 3, 1}, {key, a, half}},
        Case{"transparent colour left out",
             {key, a, key},
             key,
             {1, 0, 1, 1},
             {numberedPixel(0, 0, kTag), a, numberedPixel(2, 0, kTag)}},
        // Equal in r, g and b but not in alpha is no match.
        Case{"alpha differs",
             {RGBA{10, 20, 30, 254}, key, key},
             key,
             {0, 0, 1, 1},
             {RGBA{10, 20, 30, 254}, numberedPixel(1, 0, kTag), numberedPixel(2, 0, kTag)}},
        Case{"everything transparent",
             {key, key, key},
             key,
             PixelRect::empty,
             {numberedPixel(0, 0, kTag), numberedPixel(1, 0, kTag), numberedPixel(2, 0, kTag)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas target = numberedCanvas(8, 8, kTag);
        PaintUndoStack history{10};
        SelectionController s;
        ASSERT_TRUE(s.pasteFrom(c.pixels, {0, 0, 3, 1}));
        EXPECT_EQ(s.stamp(target, history, c.transparent), c.changed);
        EXPECT_EQ((std::vector<RGBA>{target.pixel(0, 0), target.pixel(1, 0), target.pixel(2, 0)}), c.row);
        EXPECT_EQ(history.hasPendingAction(), !c.changed.isEmpty());
        // The floating selection is gone either way; its rectangle stays marked.
        EXPECT_FALSE(s.floating());
        EXPECT_EQ(s.rect(), (PixelRect{0, 0, 3, 1}));
    }
}

TEST_F(SelectionControllerTest, StampingOffTheCanvasClearsTheSelection)
{
    selection.begin(SelectionShape::rectangular({0, 0, 3, 3}), canvas);
    selection.lift(canvas, undo, kBackground);
    undo.commit();
    const Canvas before = canvas.clone();
    selection.move(100, 0);
    EXPECT_EQ(selection.stamp(canvas, undo, std::nullopt), PixelRect::empty);
    EXPECT_FALSE(selection.hasSelection());
    EXPECT_FALSE(selection.floating());
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_TRUE(canvas.snapshotEquals(before));

    // Overlapping the edge: only the pixels inside are written, the rectangle stays unclamped.
    const RGBA red{255, 0, 0, 255};
    ASSERT_TRUE(selection.pasteFrom(std::vector<RGBA>(9, red), {4, 4, 3, 3}));
    selection.move(2, 2);
    EXPECT_EQ(selection.stamp(canvas, undo, std::nullopt), (PixelRect{6, 6, 2, 2}));
    EXPECT_EQ(selection.rect(), (PixelRect{6, 6, 3, 3}));
    EXPECT_EQ(canvas.pixel(7, 7), red);
    EXPECT_EQ(canvas.pixel(6, 6), red);
    EXPECT_EQ(canvas.pixel(5, 6), numberedPixel(5, 6, kTag));
}

TEST_F(SelectionControllerTest, StampingAFreeformSelectionWritesOnlyItsPixels)
{
    markTriangle();
    selection.lift(canvas, undo, RGBA::white);
    undo.commit();
    selection.move(4, 0);
    EXPECT_EQ(selection.stamp(canvas, undo, std::nullopt), (PixelRect{5, 1, 3, 3}));
    EXPECT_EQ(canvas.pixel(5, 1), numberedPixel(1, 1, kTag));
    EXPECT_EQ(canvas.pixel(7, 1), numberedPixel(3, 1, kTag));
    EXPECT_EQ(canvas.pixel(8 - 1, 2), numberedPixel(7, 2, kTag));  // outside the outline: untouched
    EXPECT_EQ(selection.shape()->points().front(), (PixelPoint{5, 1}));
}

TEST_F(SelectionControllerTest, RotatingAndResizingCarryTheMaskAlong)
{
    struct Case {
        const char* name;
        FloatingTransform transform;
        PixelRect result;
        PixelRect rect;
    };
    const std::array cases{
        Case{"full turn", FloatingTransform::rotate(360), PixelRect::empty, {2, 3, 3, 1}},
        Case{"minus two turns", FloatingTransform::rotate(-720), PixelRect::empty, {2, 3, 3, 1}},
        Case{"quarter", FloatingTransform::rotate(90), {2, 3, 3, 3}, {2, 3, 1, 3}},
        Case{"counter quarter", FloatingTransform::rotate(-90), {2, 3, 3, 3}, {2, 3, 1, 3}},
        Case{"no quarter", FloatingTransform::rotate(45), {2, 3, 3, 1}, {2, 3, 3, 1}},
        Case{"flip", FloatingTransform::flip(true), {2, 3, 3, 1}, {2, 3, 3, 1}},
    };
    const std::vector<RGBA> row{RGBA::white, kBackground, RGBA::black};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionController s;
        s.pasteFrom(row, {2, 3, 3, 1});
        EXPECT_EQ(s.transformFloating(c.transform), c.result);
        EXPECT_EQ(s.rect(), c.rect);
        EXPECT_EQ(s.floating()->rect, c.rect);
    }
    SelectionController s;
    s.pasteFrom(row, {2, 3, 3, 1});
    s.transformFloating(FloatingTransform::rotate(-90));
    EXPECT_EQ(s.floating()->pixels, (std::vector<RGBA>{RGBA::black, kBackground, RGBA::white}));

    // A free-form mask turns with the pixels: the lifted triangle's corner goes to the top-right.
    markTriangle();
    selection.lift(canvas, undo, kBackground);
    selection.transformFloating(FloatingTransform::rotate(90));
    selection.invert(canvas.bounds());  // refused while floating
    selection.stamp(canvas, undo, std::nullopt);
    EXPECT_EQ(canvas.pixel(4, 1), numberedPixel(1, 1, kTag));
    EXPECT_EQ(canvas.pixel(1, 1), kBackground);

    // Resizing: nearest neighbour, refused for sizes the transforms refuse.
    SelectionController r;
    r.pasteFrom(row, {0, 0, 3, 1});
    EXPECT_EQ(r.resizeFloating({0, 0, 20001, 10}), PixelRect::empty);
    EXPECT_EQ(r.resizeFloating({0, 0, 3, 1}), PixelRect::empty);
    EXPECT_EQ(r.floating()->pixels, row);
    EXPECT_EQ(r.resizeFloating({1, 1, 6, 2}), (PixelRect{0, 0, 7, 3}));
    EXPECT_EQ(r.floating()->pixels,
              (std::vector<RGBA>{RGBA::white, RGBA::white, kBackground, kBackground, RGBA::black, RGBA::black,
                                 RGBA::white, RGBA::white, kBackground, kBackground, RGBA::black, RGBA::black}));
}

}  // namespace
