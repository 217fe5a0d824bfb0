#include <gtest/gtest.h>

#include <vector>

#include "PaintCore/Canvas.h"
#include "PaintCore/CoverageMask.h"
#include "PaintCore/PaintUndoStack.h"

using namespace qv::paint;

namespace {

RGBA tag(int n)
{
    return {std::uint8_t(n), 0, 0, 255};
}

UndoPatch patch(PixelRect rect, int firstTag)
{
    UndoPatch p{rect, {}, QStringLiteral("L%1").arg(firstTag)};
    for (qint64 i = 0; i < rect.width * rect.height; ++i)
        p.before.push_back(tag(firstTag + int(i)));
    return p;
}

std::vector<RGBA> tags(std::initializer_list<int> values)
{
    std::vector<RGBA> out;
    for (int v : values)
        out.push_back(tag(v));
    return out;
}

/// A canvas whose pixel (x, y) is tag(y × 10 + x), so saved pixels show where they came from.
Canvas numbered()
{
    Canvas c(10, 10, RGBA::clear);
    for (qint64 y = 0; y < 10; ++y)
        for (qint64 x = 0; x < 10; ++x)
            c.setPixel(x, y, tag(int(y * 10 + x)));
    return c;
}

TEST(CoverageMaskTest, FindsTheUncoveredRunsMergedDownwards)
{
    CoverageMask mask(10, 10);
    EXPECT_FALSE(mask.mayCover({0, 0, 4, 4}));
    mask.mark({0, 0, 2, 2});
    EXPECT_EQ(mask.markedBounds(), (PixelRect{0, 0, 2, 2}));
    EXPECT_TRUE(mask.mayCover({1, 1, 4, 4}));
    EXPECT_FALSE(mask.mayCover({2, 0, 4, 4}));
    EXPECT_EQ(mask.uncoveredRuns({0, 0, 4, 4}), (std::vector<PixelRect>{{2, 0, 2, 2}, {0, 2, 4, 2}}));
    mask.mark({5, 5, 3, 1});
    EXPECT_EQ(mask.markedBounds(), (PixelRect{0, 0, 8, 6}));
    EXPECT_EQ(mask.uncoveredRuns({4, 5, 5, 1}), (std::vector<PixelRect>{{4, 5, 1, 1}, {8, 5, 1, 1}}));
    EXPECT_TRUE(mask.uncoveredRuns({0, 0, 2, 2}).empty());
    EXPECT_TRUE(mask.isMarked(7, 5));
    EXPECT_FALSE(mask.isMarked(8, 5));
}

TEST(CoverageMaskTest, WorksAcrossWordBoundaries)
{
    CoverageMask mask(200, 3);
    mask.mark({60, 1, 70, 1});
    EXPECT_EQ(mask.uncoveredRuns({0, 1, 200, 1}), (std::vector<PixelRect>{{0, 1, 60, 1}, {130, 1, 70, 1}}));
    mask.mark({0, 0, 200, 3});
    EXPECT_TRUE(mask.uncoveredRuns({0, 0, 200, 3}).empty());
}

TEST(UndoPatchCaptureTest, JoinsAdjacentPatches)
{
    const auto rows = PaintUndoStack::coalesced({patch({0, 0, 4, 1}, 0), patch({4, 0, 3, 1}, 10)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rect, (PixelRect{0, 0, 7, 1}));
    EXPECT_EQ(rows[0].before, tags({0, 1, 2, 3, 10, 11, 12}));
    EXPECT_EQ(rows[0].label, QStringLiteral("L0"));

    // Side by side blocks of two rows join row by row.
    const auto blocks = PaintUndoStack::coalesced({patch({2, 0, 2, 2}, 20), patch({0, 0, 2, 2}, 10)});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].rect, (PixelRect{0, 0, 4, 2}));
    EXPECT_EQ(blocks[0].before, tags({10, 11, 20, 21, 12, 13, 22, 23}));

    std::vector<UndoPatch> stamp;
    for (int i = 0; i < 10; ++i)
        stamp.push_back(patch({5, 20 + i, 3, 1}, 100 + 3 * i));
    const auto column = PaintUndoStack::coalesced(stamp);
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(column[0].rect, (PixelRect{5, 20, 3, 10}));
    EXPECT_EQ(column[0].before.front(), tag(100));
    EXPECT_EQ(column[0].before.back(), tag(129));
}

TEST(UndoPatchCaptureTest, KeepsPatchesThatDoNotTouchApart)
{
    const auto apart = PaintUndoStack::coalesced({patch({0, 0, 2, 1}, 0), patch({5, 0, 2, 1}, 0)});
    EXPECT_EQ(apart.size(), 2u);
    // Rows that do not join horizontally may still join vertically.
    const auto mixed = PaintUndoStack::coalesced(
        {patch({0, 0, 2, 1}, 0), patch({5, 0, 2, 1}, 0), patch({0, 1, 2, 1}, 0), patch({6, 1, 1, 1}, 0)});
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].rect, (PixelRect{0, 0, 2, 2}));
    EXPECT_EQ(mixed[1].rect, (PixelRect{5, 0, 2, 1}));
    EXPECT_EQ(mixed[2].rect, (PixelRect{6, 1, 1, 1}));
    EXPECT_EQ(PaintUndoStack::coalesced({patch({1, 1, 1, 1}, 0)}).size(), 1u);
}

TEST(UndoPatchCaptureTest, SavesEachPixelOnce)
{
    Canvas canvas = numbered();
    PaintUndoStack undo(5);
    undo.record(canvas, {0, 0, 2, 2}, "A");
    undo.record(canvas, {0, 0, 2, 2}, "A");
    EXPECT_EQ(undo.pendingPatchCount(), 1);
    undo.record(canvas, {0, 0, 4, 4}, "A");  // the L around it: (2, 0, 2, 2) and (0, 2, 4, 2)
    EXPECT_EQ(undo.pendingPatchCount(), 3);
    undo.record(canvas, {1, 1, 2, 2}, "A");  // wholly covered
    EXPECT_EQ(undo.pendingPatchCount(), 3);
    undo.commit();
    EXPECT_EQ(undo.estimatedBytes(), 16 * 4 + PaintUndoStack::patchOverhead);  // one 4 × 4 patch again

    const Canvas original = numbered();
    canvas.fill({0, 0, 4, 4}, RGBA::white);
    undo.undo(canvas);
    EXPECT_TRUE(canvas.snapshotEquals(original));
}

TEST(UndoPatchCaptureTest, RecordsOnlyTheClippedPartOnce)
{
    Canvas canvas = numbered();
    PaintUndoStack undo(5);
    undo.record(canvas, {-3, -3, 5, 5}, "A");
    EXPECT_EQ(undo.pendingPatchCount(), 1);
    undo.record(canvas, {0, 0, 3, 3}, "A");
    EXPECT_EQ(undo.pendingPatchCount(), 3);  // (2, 0, 1, 2) and (0, 2, 3, 1)
    canvas.fill({0, 0, 3, 3}, RGBA::white);
    undo.commit();
    EXPECT_EQ(undo.estimatedBytes(), 9 * 4 + PaintUndoStack::patchOverhead);  // merged back into one block
    undo.undo(canvas);
    EXPECT_TRUE(canvas.snapshotEquals(numbered()));
}

TEST(UndoPatchCaptureTest, AStrokeOfRowSpansCollapsesIntoFewPatches)
{
    Canvas canvas(64, 64, RGBA::white);
    PaintUndoStack undo(5);
    // A square stamp moved one pixel right at a time, recorded row by row as the stroke layer does.
    for (qint64 step = 0; step < 20; ++step)
        for (qint64 row = 0; row < 8; ++row) {
            undo.record(canvas, {10 + step, 10 + row, 8, 1}, "Brush");
            canvas.fill({10 + step, 10 + row, 8, 1}, RGBA::black);
        }
    EXPECT_GT(undo.pendingPatchCount(), 20);
    undo.commit();
    EXPECT_EQ(undo.estimatedBytes(), 27 * 8 * 4 + PaintUndoStack::patchOverhead);
    undo.undo(canvas);
    EXPECT_TRUE(canvas.snapshotEquals(Canvas(64, 64, RGBA::white)));
}

}  // namespace
