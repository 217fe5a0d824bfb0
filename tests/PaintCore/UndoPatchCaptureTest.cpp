#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>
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

/// The merge rule in its plain form, independent of the stack's own: a stable sort per pass, then each run of
/// exactly adjacent patches of equal extent joined.
std::vector<UndoPatch> plainlyCoalesced(std::vector<UndoPatch> patches)
{
    const auto pass = [](std::vector<UndoPatch> in, bool rows) {
        std::stable_sort(in.begin(), in.end(), [rows](const UndoPatch& a, const UndoPatch& b) {
            const PixelRect& p = a.rect;
            const PixelRect& q = b.rect;
            return rows ? std::tie(p.y, p.height, p.x) < std::tie(q.y, q.height, q.x)
                        : std::tie(p.x, p.width, p.y) < std::tie(q.x, q.width, q.y);
        });
        std::vector<UndoPatch> out;
        for (UndoPatch& next : in) {
            if (!out.empty()) {
                UndoPatch& last = out.back();
                const PixelRect& p = last.rect;
                const PixelRect& q = next.rect;
                if (rows && q.y == p.y && q.height == p.height && p.maxX() == q.x) {
                    std::vector<RGBA> joined;
                    for (qint64 line = 0; line < p.height; ++line) {
                        joined.insert(joined.end(), last.before.begin() + line * p.width,
                                      last.before.begin() + (line + 1) * p.width);
                        joined.insert(joined.end(), next.before.begin() + line * q.width,
                                      next.before.begin() + (line + 1) * q.width);
                    }
                    last.before = std::move(joined);
                    last.rect.width += q.width;
                    continue;
                }
                if (!rows && q.x == p.x && q.width == p.width && p.maxY() == q.y) {
                    last.before.insert(last.before.end(), next.before.begin(), next.before.end());
                    last.rect.height += q.height;
                    continue;
                }
            }
            out.push_back(std::move(next));
        }
        return out;
    };
    if (patches.size() < 2)
        return patches;
    std::vector<UndoPatch> rows = pass(std::move(patches), true);
    return rows.size() < 2 ? rows : pass(std::move(rows), false);
}

TEST(UndoPatchCaptureTest, RunsRecordedInAnyOrderCommitAsThePlainRuleMergesThem)
{
    // Each case records rectangles in an order far from row order; the canvas changes after every record, so a
    // patch that kept a later value would show.
    struct Case {
        const char* name;
        std::vector<PixelRect> records;
    };
    std::mt19937 random(11);
    std::vector<PixelRect> scattered;
    for (int i = 0; i < 400; ++i)
        scattered.push_back(
            {qint64(random() % 70) - 4, qint64(random() % 52) - 4, qint64(random() % 9), qint64(random() % 5)});
    std::vector<PixelRect> upAndLeft;
    for (qint64 step = 0; step < 30; ++step)
        for (qint64 row = 5; row-- > 0;)
            upAndLeft.push_back({40 - step, 30 - step / 2 + row, 6, 1});
    std::vector<PixelRect> bottomUp;
    for (qint64 y = 47; y >= 0; y -= 2)
        for (qint64 x = 0; x < 64; x += 16)
            bottomUp.push_back({x + (y % 3), y, 16, 2});
    const std::array<Case, 3> cases{{{"scattered", scattered}, {"up and left", upAndLeft}, {"bottom up", bottomUp}}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(64, 48, RGBA::clear);
        for (qint64 y = 0; y < 48; ++y)
            for (qint64 x = 0; x < 64; ++x)
                canvas.setPixel(x, y, {std::uint8_t(x), std::uint8_t(y), 7, 255});
        const Canvas original = canvas.clone();
        PaintUndoStack undo(5);
        CoverageMask mask(64, 48);
        std::vector<UndoPatch> plain;
        for (size_t i = 0; i < c.records.size(); ++i) {
            const PixelRect rect = c.records[i];
            const QString label = i % 3 == 0 ? QStringLiteral("A") : QStringLiteral("B");
            const PixelRect clipped = rect.clamped(canvas.bounds());
            if (!clipped.isEmpty())
                for (const PixelRect& run : mask.uncoveredRuns(clipped)) {
                    plain.push_back({run, canvas.copy(run), label});
                    mask.mark(run);
                }
            undo.record(canvas, rect, label);
            canvas.fill(rect, {std::uint8_t(i), 0, std::uint8_t(i >> 8), 128});
        }
        ASSERT_EQ(undo.pendingPatchCount(), qint64(plain.size()));
        undo.commit();
        EXPECT_EQ(PaintUndoStack::coalesced(plain), plainlyCoalesced(plain));
        EXPECT_EQ(undo.nextUndoPatches(), plainlyCoalesced(plain));
        ASSERT_TRUE(undo.undo(canvas));
        EXPECT_TRUE(canvas.snapshotEquals(original));
    }
}

// Gestures of thousands of runs, where the commit first asks whether any two could join at all: runs on a grid of
// gaps never join and are kept as recorded; one neighbour of the right extent among them makes the whole merge run,
// and one of another extent does not.
TEST(UndoPatchCaptureTest, ThousandsOfRunsCommitAsThePlainRuleMergesThem)
{
    struct Case {
        const char* name;
        std::vector<PixelRect> extra;  // recorded after the grid
        bool joins;
    };
    // The extra runs lie on the free odd rows and columns, beside the grid run at (0, 0).
    const std::array<Case, 5> cases{{
        {"apart", {}, false},
        {"a right neighbour of the same height", {{1, 0, 1, 1}}, true},
        {"a lower neighbour of the same width", {{0, 1, 1, 1}}, true},
        {"a right neighbour of another height", {{1, 0, 1, 2}}, false},
        {"a lower neighbour of another width", {{0, 1, 2, 1}}, false},
    }};
    // Every other pixel of every other row of a 200 × 120 canvas, in a shuffled order: 6,000 runs of one pixel.
    std::vector<PixelRect> grid;
    for (qint64 y = 0; y < 120; y += 2)
        for (qint64 x = 0; x < 200; x += 2)
            grid.push_back({x, y, 1, 1});
    std::shuffle(grid.begin(), grid.end(), std::mt19937(5));
    const auto byRect = [](const UndoPatch& a, const UndoPatch& b) {
        return std::tie(a.rect.y, a.rect.x, a.rect.height, a.rect.width)
               < std::tie(b.rect.y, b.rect.x, b.rect.height, b.rect.width);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(200, 120, RGBA::clear);
        for (qint64 y = 0; y < 120; ++y)
            for (qint64 x = 0; x < 200; ++x)
                canvas.setPixel(x, y, {std::uint8_t(x), std::uint8_t(y), 9, 255});
        const Canvas original = canvas.clone();
        PaintUndoStack undo(5);
        std::vector<UndoPatch> plain;
        std::vector<PixelRect> records = grid;
        records.insert(records.end(), c.extra.begin(), c.extra.end());
        for (const PixelRect& rect : records) {
            plain.push_back({rect, canvas.copy(rect), QStringLiteral("Tinta")});
            undo.record(canvas, rect, QStringLiteral("Tinta"));
            canvas.fill(rect, RGBA::black);
        }
        undo.commit();
        std::vector<UndoPatch> kept = undo.nextUndoPatches();
        std::vector<UndoPatch> expected = plainlyCoalesced(plain);
        EXPECT_EQ(kept.size() < plain.size(), c.joins);
        if (!c.joins) {
            // Kept as recorded: the same patches, in another order than the merge's.
            std::sort(kept.begin(), kept.end(), byRect);
            std::sort(expected.begin(), expected.end(), byRect);
        }
        EXPECT_EQ(kept, expected);
        ASSERT_TRUE(undo.undo(canvas));
        EXPECT_TRUE(canvas.snapshotEquals(original));
    }
}

}  // namespace
