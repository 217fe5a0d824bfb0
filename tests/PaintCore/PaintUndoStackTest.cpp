#include <gtest/gtest.h>

#include <memory>

#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PixelPages.h"
#include "TestColors.h"

using namespace qv::paint;

namespace {

using qv::test::red;
constexpr RGBA green{0, 255, 0, 255};

/// One gesture: records the rectangle, paints it, commits.
void paint(PaintUndoStack& undo, Canvas& canvas, const PixelRect& rect, RGBA color, const QString& label)
{
    undo.record(canvas, rect, label);
    canvas.fill(rect, color);
    undo.commit();
}

FloatingSelection floating(qint64 x, RGBA color)
{
    return {std::vector<RGBA>(4, color), {x, 0, 2, 2}, false};
}

class PaintUndoStackTest : public testing::Test {
protected:
    Canvas canvas{20, 20, RGBA::white};
    PaintUndoStack undo{10};
};

TEST_F(PaintUndoStackTest, KeepsLimitsOfAtLeastOne)
{
    PaintUndoStack tiny(0, 0);
    EXPECT_EQ(tiny.limit(), 1);
    EXPECT_EQ(tiny.byteLimit(), 1);
    paint(tiny, canvas, {0, 0, 2, 2}, red, "A");
    paint(tiny, canvas, {0, 0, 3, 3}, green, "B");
    EXPECT_EQ(tiny.depth(), 1);
    EXPECT_EQ(tiny.undoLabel(), QStringLiteral("B"));
    EXPECT_EQ(PaintUndoStack(5).byteLimit(), PaintUndoStack::defaultByteLimit);
}

TEST_F(PaintUndoStackTest, OpensNothingForRecordsOffTheCanvas)
{
    paint(undo, canvas, {0, 0, 2, 2}, red, "A");
    undo.undo(canvas);
    ASSERT_TRUE(undo.canRedo());
    undo.record(canvas, {25, 0, 3, 3}, "X");
    undo.record(canvas, {0, 0, 0, 3}, "X");
    undo.record(canvas, {-5, -5, 5, 5}, "X");
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_FALSE(undo.pendingLabel().has_value());
    undo.commit();
    EXPECT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.depth(), 0);
}

TEST_F(PaintUndoStackTest, RestoresThePixelsFromBeforeTheFirstChange)
{
    const Canvas before = canvas.clone();
    undo.record(canvas, {2, 2, 4, 4}, "Brush");
    canvas.fill({2, 2, 4, 4}, red);
    undo.record(canvas, {2, 2, 4, 4}, "Pencil");
    canvas.fill({2, 2, 4, 4}, green);
    EXPECT_EQ(undo.pendingLabel(), QStringLiteral("Brush"));  // listed under the first label
    EXPECT_EQ(undo.undoRegion(canvas), (PixelRect{2, 2, 4, 4}));
    EXPECT_TRUE(canvas.snapshotEquals(before));
    EXPECT_EQ(undo.redoLabel(), QStringLiteral("Brush"));
}

TEST_F(PaintUndoStackTest, UndoRedoUndoRestoresExactly)
{
    paint(undo, canvas, {1, 1, 5, 5}, red, "A");
    const Canvas first = canvas.clone();
    undo.record(canvas, {3, 3, 5, 5}, "B");
    canvas.fill({3, 3, 5, 5}, green);
    undo.record(canvas, {10, 10, 2, 8}, "B");
    canvas.fill({10, 10, 2, 8}, green);
    undo.commit();
    const Canvas second = canvas.clone();

    EXPECT_EQ(undo.undoRegion(canvas), (PixelRect{3, 3, 9, 15}));
    EXPECT_TRUE(canvas.snapshotEquals(first));
    EXPECT_EQ(undo.redoRegion(canvas), (PixelRect{3, 3, 9, 15}));
    EXPECT_TRUE(canvas.snapshotEquals(second));
    EXPECT_TRUE(undo.undo(canvas));
    EXPECT_TRUE(canvas.snapshotEquals(first));
    EXPECT_TRUE(undo.canRedo());
    EXPECT_FALSE(undo.nextRedoIsReplacement());
    EXPECT_TRUE(undo.redo(canvas));  // the redo entry still holds what the undo overwrote
    EXPECT_TRUE(canvas.snapshotEquals(second));
}

TEST_F(PaintUndoStackTest, NewStepsEmptyTheRedoStackButMovingDoesNot)
{
    paint(undo, canvas, {0, 0, 2, 2}, red, "A");
    paint(undo, canvas, {0, 0, 2, 2}, green, "B");
    undo.undo(canvas);
    undo.undo(canvas);
    undo.redo(canvas);
    EXPECT_EQ(undo.redoLabels(), QStringList{QStringLiteral("B")});
    paint(undo, canvas, {5, 5, 1, 1}, red, "C");
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoLabels(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

// A lift taken back by Escape must leave nothing to redo: a redo would fill the hole again while the lifted
// pixels are gone. Only the newest redo entry goes; older ones and the undo stack stay.
TEST_F(PaintUndoStackTest, DiscardedRedoCannotBeRedone)
{
    paint(undo, canvas, {0, 0, 2, 2}, red, "A");
    paint(undo, canvas, {4, 4, 2, 2}, green, "B");
    const Canvas afterB = canvas.clone();
    paint(undo, canvas, {8, 8, 2, 2}, red, "Selection");
    undo.undo(canvas);
    undo.undo(canvas);
    undo.redo(canvas);
    EXPECT_EQ(undo.redoLabels(), QStringList{QStringLiteral("Selection")});
    const qint64 bytes = undo.estimatedBytes();

    EXPECT_TRUE(undo.discardNextRedo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_FALSE(undo.redoRegion(canvas).has_value());
    EXPECT_TRUE(canvas.snapshotEquals(afterB));
    EXPECT_LT(undo.estimatedBytes(), bytes);
    EXPECT_EQ(undo.undoLabels(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(undo.discardNextRedo());

    // With two entries to redo, the one redo would restore next goes.
    undo.undo(canvas);
    undo.undo(canvas);
    EXPECT_TRUE(undo.discardNextRedo());
    EXPECT_EQ(undo.redoLabels(), QStringList{QStringLiteral("B")});
}

TEST_F(PaintUndoStackTest, DropsTheOldestBeyondTheLimit)
{
    PaintUndoStack three(3);
    for (const char* label : {"A", "B", "C", "D"})
        paint(three, canvas, {0, 0, 1, 1}, red, QString::fromLatin1(label));
    EXPECT_EQ(three.undoLabels(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
}

TEST_F(PaintUndoStackTest, AnswersQueriesAsIdleWhileAGestureIsPending)
{
    undo.recordFloatingChange(std::nullopt, floating(0, red), "Paste");
    EXPECT_TRUE(undo.nextUndoIsFloating());
    EXPECT_TRUE(undo.nextUndoRestores(floating(0, red)));
    undo.record(canvas, {0, 0, 2, 2}, "Pencil");
    EXPECT_TRUE(undo.hasPendingAction());
    EXPECT_FALSE(undo.nextUndoIsFloating());
    EXPECT_FALSE(undo.nextUndoIsReplacement());
    EXPECT_FALSE(undo.nextRedoIsFloating());
    EXPECT_FALSE(undo.nextRedoIsReplacement());
    EXPECT_FALSE(undo.nextUndoRestores(floating(0, red)));
    canvas.fill({0, 0, 2, 2}, red);
    // The pending gesture is committed and undone at once.
    EXPECT_EQ(undo.undoRegion(canvas), (PixelRect{0, 0, 2, 2}));
    EXPECT_EQ(canvas.pixel(0, 0), RGBA::white);
    EXPECT_EQ(undo.redoLabel(), QStringLiteral("Pencil"));

    PaintUndoStack fresh(3);
    fresh.record(canvas, {0, 0, 1, 1}, "Pencil");
    EXPECT_FALSE(fresh.canUndo());
    EXPECT_TRUE(fresh.hasPendingAction());
}

TEST_F(PaintUndoStackTest, UndoesOnlyTheKindOnTop)
{
    paint(undo, canvas, {0, 0, 2, 2}, red, "A");
    undo.recordReplacement(canvas, "Rotate");
    EXPECT_TRUE(undo.nextUndoIsReplacement());
    EXPECT_FALSE(undo.undoRegion(canvas).has_value());
    EXPECT_EQ(undo.depth(), 2);
    EXPECT_FALSE(undo.canRedo());
    // A gesture still pending is committed first and is then the entry on top.
    undo.record(canvas, {4, 4, 1, 1}, "Pencil");
    canvas.setPixel(4, 4, green);
    EXPECT_EQ(undo.undoRegion(canvas), (PixelRect{4, 4, 1, 1}));
    EXPECT_TRUE(undo.nextUndoIsReplacement());

    PaintUndoStack s(5);
    s.recordReplacement(canvas, "Rotate");
    const auto depth = s.depth();
    EXPECT_FALSE(s.undoRegion(canvas).has_value());
    EXPECT_FALSE(s.undoFloating().has_value());
    EXPECT_EQ(s.depth(), depth);
    EXPECT_FALSE(s.canRedo());
    s.recordFloatingChange(floating(0, red), floating(5, red), "Move");
    EXPECT_FALSE(s.undoReplacing(std::make_shared<Canvas>(canvas.clone())));
    EXPECT_FALSE(s.undo(canvas));
    const auto change = s.undoFloating();
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->before, floating(0, red));
    EXPECT_TRUE(s.nextRedoIsFloating());
    EXPECT_FALSE(s.redoReplacing());
    EXPECT_EQ(s.redoFloating()->after, floating(5, red));
}

TEST_F(PaintUndoStackTest, HandsReplacementCanvasesBackAndForth)
{
    undo.recordReplacement(canvas, "Rotate");
    auto live = std::make_shared<Canvas>(40, 10, RGBA::black);
    auto restored = undo.undoReplacing(live);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->snapshotEquals(canvas));
    EXPECT_NE(restored.get(), live.get());
    EXPECT_TRUE(undo.nextRedoIsReplacement());
    EXPECT_EQ(undo.estimatedBytes(), 20 * 20 * 4 + 40 * 10 * 4);
    EXPECT_EQ(undo.redoReplacing().get(), live.get());
    EXPECT_EQ(undo.estimatedBytes(), 20 * 20 * 4);
    // A second undo hands out a fresh copy again, never the stored one.
    auto again = undo.undoReplacing(live);
    EXPECT_NE(again.get(), restored.get());
    EXPECT_FALSE(undo.undoReplacing(nullptr));
}

// A canvas handed over stands for its pixels at that moment: one still held elsewhere is copied, so later writes
// through the other holder do not reach the history; a null one only commits the pending gesture.
TEST_F(PaintUndoStackTest, StoresHandedOverCanvasesPrivately)
{
    undo.recordReplacement(std::make_shared<Canvas>(canvas.clone()), "Rotate");
    auto shared = std::make_shared<Canvas>(canvas.clone());
    shared->fill({0, 0, 2, 2}, red);
    const Canvas before = shared->clone();
    undo.recordReplacement(shared, "Flip");
    shared->fill({0, 0, 2, 2}, green);
    EXPECT_EQ(undo.depth(), 2);
    EXPECT_EQ(undo.estimatedBytes(), 2 * 20 * 20 * 4);
    auto live = std::make_shared<Canvas>(40, 10, RGBA::black);
    auto restored = undo.undoReplacing(live);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->snapshotEquals(before));
    EXPECT_NE(restored.get(), shared.get());
    EXPECT_EQ(undo.redoReplacing().get(), live.get());

    undo.record(canvas, {0, 0, 1, 1}, "Pencil");
    undo.recordReplacement(std::shared_ptr<Canvas>(), "None");
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_EQ(undo.undoLabel(), QStringLiteral("Pencil"));
    EXPECT_EQ(undo.depth(), 3);
}

TEST_F(PaintUndoStackTest, ComparesTheFloatingAfterStateBySizeAndPixels)
{
    undo.recordFloatingChange(floating(0, red), floating(3, green), "Move");
    FloatingSelection moved = floating(9, green);
    moved.isTransparent = true;
    EXPECT_TRUE(undo.nextUndoRestores(moved));
    EXPECT_FALSE(undo.nextUndoRestores(floating(3, red)));
    FloatingSelection reshaped{std::vector<RGBA>(4, green), {3, 0, 4, 1}, false};
    EXPECT_FALSE(undo.nextUndoRestores(reshaped));
    EXPECT_EQ(undo.estimatedBytes(), 16 + 16);
    undo.recordFloatingChange(floating(0, red), std::nullopt, "Delete");
    EXPECT_FALSE(undo.nextUndoRestores(floating(0, red)));
}

TEST_F(PaintUndoStackTest, CountsBytesAndTrimsTheFarthestFirst)
{
    Canvas big(100, 100, RGBA::white);
    const qint64 entry = 10 * 10 * 4 + PaintUndoStack::patchOverhead;  // 496
    PaintUndoStack small(10, 3 * entry);
    for (int i = 0; i < 5; ++i)
        paint(small, big, {i * 10, 0, 10, 10}, red, QStringLiteral("P%1").arg(i));
    EXPECT_EQ(small.undoLabels(), (QStringList{QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4")}));
    EXPECT_EQ(small.estimatedBytes(), 3 * entry);

    // Undone entries carry their overwritten pixels too; the bound first drops the redo entries farthest away.
    small.undo(big);
    EXPECT_EQ(small.depth(), 1);  // a single redo entry stays, so the oldest undo entry went
    EXPECT_EQ(small.estimatedBytes(), 3 * entry);
    small.undo(big);
    EXPECT_EQ(small.depth(), 0);
    EXPECT_EQ(small.redoLabels(), QStringList{QStringLiteral("P3")});
    EXPECT_EQ(small.estimatedBytes(), 2 * entry);

    // One entry larger than the bound stays on its own.
    PaintUndoStack tight(10, 100);
    paint(tight, big, {0, 0, 50, 50}, red, "Huge");
    EXPECT_EQ(tight.depth(), 1);
    paint(tight, big, {0, 0, 60, 60}, green, "Huger");
    EXPECT_EQ(tight.undoLabels(), QStringList{QStringLiteral("Huger")});
}

TEST_F(PaintUndoStackTest, ClearsEverything)
{
    paint(undo, canvas, {0, 0, 2, 2}, red, "A");
    undo.undo(canvas);
    undo.record(canvas, {0, 0, 1, 1}, "B");
    undo.clear();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_FALSE(undo.hasPendingAction());
    EXPECT_EQ(undo.estimatedBytes(), 0);
}

}  // namespace

namespace {

/// A canvas whose every pixel differs from its neighbours and from the same pixel of another round.
Canvas patterned(qint64 w, qint64 h, int round)
{
    Canvas c(w, h, RGBA::clear);
    for (qint64 y = 0; y < h; ++y)
        for (qint64 x = 0; x < w; ++x)
            c.setPixel(x, y, {std::uint8_t(x + round), std::uint8_t(y), std::uint8_t((x >> 8) + 7 * round), 255});
    return c;
}

// Captures of megabytes live in pages kept from earlier operations: live stacks never share them, and pages handed
// back (to the pool, or to the kernel) and taken again hold what the new capture wrote.
TEST(PaintUndoPagesTest, LargeCapturesKeepTheirPixelsAcrossReusedPages)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        if (round == 2)
            PixelPages::releaseIdle();
        // Two live stacks, each with a capture of several megabytes, and small ones beside.
        std::vector<std::pair<Canvas, Canvas>> canvases;  // live, original
        std::vector<std::unique_ptr<PaintUndoStack>> stacks;
        for (int s = 0; s < 2; ++s) {
            Canvas live = patterned(1100 + 37 * s, 1000, round * 2 + s);
            canvases.emplace_back(live.clone(), live.clone());
            stacks.push_back(std::make_unique<PaintUndoStack>(3));
        }
        for (int s = 0; s < 2; ++s) {
            Canvas& live = canvases[size_t(s)].first;
            stacks[size_t(s)]->record(live, live.bounds(), QStringLiteral("Preencher"));
            live.fill(live.bounds(), red);
            stacks[size_t(s)]->commit();
            paint(*stacks[size_t(s)], live, {3, 4, 5, 6}, green, QStringLiteral("Lápis"));
        }
        for (int s = 0; s < 2; ++s) {
            Canvas& live = canvases[size_t(s)].first;
            ASSERT_TRUE(stacks[size_t(s)]->undo(live));
            ASSERT_TRUE(stacks[size_t(s)]->undo(live));
            EXPECT_TRUE(live.snapshotEquals(canvases[size_t(s)].second)) << s;
            // And forward again: the redo keeps what the fill wrote.
            ASSERT_TRUE(stacks[size_t(s)]->redo(live));
            EXPECT_EQ(live.pixel(700, 900), red);
        }
    }
}

}  // namespace
