#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "PaintCore/CoverageMask.h"
#include "PaintCore/FloatingChange.h"
#include "PaintCore/FloatingSelection.h"
#include "PaintCore/PackedRects.h"
#include "PaintCore/PixelArena.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/RowMasks.h"
#include "PaintCore/SegmentedList.h"
#include "PaintCore/UndoPatch.h"

namespace qv::paint {

class Canvas;

/// The undo history of one open image, bounded by a number of entries and an estimated number of bytes.
/// It holds region actions (the earlier pixels of the rectangles a gesture changed), replacements (a private
/// copy of the whole canvas before a new canvas took its place) and floating changes (the floating selection
/// before and after an edit). A gesture's records collect in one pending action, saving each pixel once with
/// its value from before the gesture; commit() turns it into one entry. Main thread only.
///
/// Callers record a rectangle before writing any of its pixels and never commit themselves; the document
/// commits after the gesture. Every operation below commit() except clear() commits first.
class PaintUndoStack final {
public:
    /// 256 MiB.
    static constexpr qint64 defaultByteLimit = 268'435'456;
    /// Bytes charged per saved pixel array on top of its pixels.
    static constexpr qint64 patchOverhead = 96;

    /// A limit or byte limit below 1 becomes 1.
    explicit PaintUndoStack(qint64 limit, qint64 byteLimit = defaultByteLimit);
    ~PaintUndoStack();
    PaintUndoStack(const PaintUndoStack&) = delete;
    PaintUndoStack& operator=(const PaintUndoStack&) = delete;

    qint64 limit() const { return m_limit; }
    qint64 byteLimit() const { return m_byteLimit; }

    /// The pending action does not count.
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    qint64 depth() const { return qint64(m_undo.size()); }
    qint64 pendingPatchCount() const;
    bool hasPendingAction() const { return pendingPatchCount() > 0; }
    std::optional<QString> pendingLabel() const;
    std::optional<QString> undoLabel() const;
    std::optional<QString> redoLabel() const;
    /// Labels of the undo stack, oldest first, and of the redo stack, next to redo last.
    QStringList undoLabels() const;
    QStringList redoLabels() const;

    bool nextUndoIsReplacement() const;
    bool nextRedoIsReplacement() const;
    bool nextUndoIsFloating() const;
    bool nextRedoIsFloating() const;
    /// Whether the next undo is a floating change whose after-state has the selection's size and pixels
    /// (its position and transparent mode are not compared); false while a gesture is pending.
    bool nextUndoRestores(const FloatingSelection& selection) const;

    /// The saved patches of the next region undo, in the order the entry keeps them (merged, pairwise disjoint);
    /// empty when the undo stack is empty or its last entry is a replacement or a floating change.
    std::vector<UndoPatch> nextUndoPatches() const;

    /// Estimated bytes of every entry of both stacks; the pending action is not counted.
    qint64 estimatedBytes() const;

    /// Saves the pixels of the rectangle (clipped to the canvas) that the pending action has not saved yet,
    /// opening the pending action under `label` when there is none. Must come before the pixels change.
    void record(const Canvas& canvas, const PixelRect& rect, const QString& label);
    /// The same for a rectangle no earlier record of the pending action overlaps and that no other such rectangle
    /// continues, which the caller vouches for (a flood fill's blocks in an action it opened: each row of a block is
    /// a whole run of pixels it has not changed yet, so no other block holds the pixels beside a row, nor a row of
    /// the same columns directly above or below): saved without the coverage check that keeps overlapping records
    /// from saving a pixel twice, and committed without looking for patches to join while only such records came.
    void recordDisjoint(const Canvas& canvas, const PixelRect& rect, const QString& label);
    /// The same for a rectangle whose pixels all hold `before` and that no earlier record of the pending action
    /// overlaps, which the caller vouches for (a flood fill's block: a run of the one colour it replaces). While the
    /// pending action holds only such records, of one colour and one label, it keeps the rectangles alone, a few
    /// bytes each, and undo writes the colour back; any other record turns them into saved pixels first.
    void recordUniform(const Canvas& canvas, const PixelRect& rect, RGBA before, const QString& label);
    /// The same for each rectangle in turn, checking the pending action once for all of them.
    void recordUniform(const Canvas& canvas, std::span<const PixelRect> rects, RGBA before, const QString& label);
    /// The same for the pixels of rows top … top + height − 1 whose bit is set in `mask` (bit x % 64 of word x / 64
    /// for column x), kept as the mask itself while the pending action holds only such records.
    void recordUniformRows(const Canvas& canvas, qint64 top, qint64 height, std::span<const std::uint64_t> mask,
                           RGBA before, const QString& label);
    /// Room for `words` words of masks that recordUniformRows with this colour and label is about to keep, taken
    /// at once (a large fill's masks would otherwise take several growing blocks, each new memory).
    void reserveUniformRows(size_t words, RGBA before, const QString& label);
    /// The same, the masks kept from the start of `block`, which the caller goes on using past them until its last
    /// record; the step gives back the rest of it when it is pushed. Returns the block when it does not keep such
    /// masks (another record is pending), for the caller to keep as long as it uses it. The block's first
    /// `RowMasks::bandBytes(bandRoom)` bytes hold the list of up to `bandRoom` bands, the masks follow.
    [[nodiscard]] PixelPages keepUniformRowsIn(PixelPages block, size_t bandRoom, RGBA before, const QString& label);
    /// Whether recordUniform with this colour and label keeps the rectangles alone and reads no pixel, so that its
    /// caller may change a rectangle's pixels before recording it.
    bool keepsUniform(RGBA before, const QString& label) const;
    /// Pushes the pending action, its patches merged, when it has any; always ends it.
    void commit();
    /// Commits, then pushes a replacement holding a copy of `before`.
    void recordReplacement(const Canvas& before, const QString& label);
    /// The same, keeping `before` itself when the caller hands over its only reference (a canvas that has just
    /// stopped being live), and a copy when anyone else still holds it. Null only commits.
    void recordReplacement(std::shared_ptr<Canvas> before, const QString& label);
    /// Commits, then pushes a floating change.
    void recordFloatingChange(std::optional<FloatingSelection> before, std::optional<FloatingSelection> after,
                              const QString& label);
    /// Empties both stacks and drops the pending action.
    void clear();

    /// Writes the last region action's pixels back into `canvas`; the union of the restored rectangles, or
    /// nothing when the next entry is no region action.
    std::optional<PixelRect> undoRegion(Canvas& canvas);
    std::optional<PixelRect> redoRegion(Canvas& canvas);
    bool undo(Canvas& canvas) { return undoRegion(canvas).has_value(); }
    bool redo(Canvas& canvas) { return redoRegion(canvas).has_value(); }
    /// Undoes the last replacement: the result (a fresh copy of the stored canvas) becomes live and `current`
    /// is kept for redo. Null when the next entry is no replacement or `current` is null.
    std::shared_ptr<Canvas> undoReplacing(std::shared_ptr<Canvas> current);
    /// Redoes the last undone replacement: the very canvas that was live when it was undone.
    std::shared_ptr<Canvas> redoReplacing();
    /// Moves the last floating change to the other stack; the caller applies `before` (undo) or `after` (redo).
    std::optional<FloatingChange> undoFloating();
    std::optional<FloatingChange> redoFloating();
    /// Drops the entry the next redo would restore, for an undo that took back work no one may redo (a lift
    /// cancelled before it was stamped); false when there is nothing to redo. Older redo entries stay.
    bool discardNextRedo();

    /// The same pixels in fewer patches: exactly adjacent patches of equal extent are joined, first along
    /// rows, then down columns.
    static std::vector<UndoPatch> coalesced(std::vector<UndoPatch> patches);

private:
    struct Replacement {
        std::shared_ptr<Canvas> before;  // a private copy, never live
        std::shared_ptr<Canvas> after;   // only while on the redo stack
    };
    /// An UndoPatch whose pixels live in its action's arena and whose label is an index into its action's labels;
    /// its rectangle lies inside a canvas, whose sides fit 32 bits, and is kept in them (a maze's fill keeps a
    /// million patches).
    struct StoredPatch {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        PixelArena::Ref before;
        std::uint32_t label = 0;

        StoredPatch() = default;
        StoredPatch(const PixelRect& r, PixelArena::Ref pixels, std::uint32_t labelIndex)
            : x(std::int32_t(r.x)), y(std::int32_t(r.y)), width(std::int32_t(r.width)), height(std::int32_t(r.height)),
              before(pixels), label(labelIndex)
        {
        }
        PixelRect rect() const { return {x, y, width, height}; }
    };
    /// Rectangles that all held one colour before the action. Their pixels after it are taken at undo: one colour
    /// when every pixel holds it (a fill's), else the pixels themselves, in the rectangles' order.
    struct UniformBlocks {
        RGBA before;
        PackedRects rects;
        RowMasks rows;
        std::optional<RGBA> afterColor;
        std::vector<RGBA> afterPixels;

        bool empty() const { return rects.empty() && rows.empty(); }
        qint64 count() const { return qint64(rects.size() + rows.size()); }
        PixelRect bounds() const { return rects.bounds().united(rows.bounds()); }
        qint64 bytes() const { return rects.bytes() + rows.bytes(); }
        /// Calls `visit(PixelRect)` for every rectangle, the kept ones first, then the rows' runs.
        template <class Visit>
        void forEach(Visit&& visit) const
        {
            rects.forEach(visit);
            rows.forEach(FunctionRef<void(const PixelRect&)>(visit));
        }
    };
    struct UndoAction {
        QString label;
        SegmentedList<StoredPatch> patches;
        /// The estimate of the patches' bytes, summed once they are merged (they change no more).
        qint64 patchBytes = 0;
        /// Whether a record that may continue another came: only then can a merge join anything.
        bool mayJoin = false;
        PixelArena pixels;
        /// The distinct labels of the patches.
        std::vector<QString> patchLabels;
        std::optional<std::vector<std::vector<RGBA>>> after;
        std::optional<Replacement> replacement;
        std::optional<FloatingChange> floating;
        std::optional<UniformBlocks> uniform;

        bool isFloating() const { return floating.has_value(); }
        qint64 estimatedBytes() const;
        std::uint32_t labelIndex(const QString& patchLabel);
        std::span<const RGBA> before(const StoredPatch& patch) const;
    };

    void push(UndoAction action);
    void trimToByteLimit();
    void capture(const Canvas& canvas, const PixelRect& run, std::uint32_t label, bool mayJoin);
    static void mergePatches(UndoAction& action);
    /// Turns the pending action's uniform rectangles into saved pixels, so records of any kind can follow.
    void saveUniformAsPixels();
    static void undoUniform(UniformBlocks& blocks, Canvas& canvas);
    static void redoUniform(UniformBlocks& blocks, Canvas& canvas);

    qint64 m_limit;
    qint64 m_byteLimit;
    std::vector<UndoAction> m_undo;
    std::vector<UndoAction> m_redo;
    std::optional<UndoAction> m_pending;
    std::optional<CoverageMask> m_pendingMask;
    std::vector<PixelRect> m_runs;  // scratch of record(), kept from call to call
};

}  // namespace qv::paint
