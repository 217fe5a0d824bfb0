#pragma once

#include <algorithm>
#include <optional>

#include "PaintCore/Tool.h"

namespace qv::paint {

/// Fills the 4-connected region of pixels that have exactly the pressed pixel's colour (alpha included, no
/// tolerance) with the colour of the pressed button. Walks the region from the pressed pixel in rectangular blocks
/// of equal spans, one fill and one undo record each, with its pending seeds on an explicit stack. A region of many
/// blocks (a maze) sends that walk all over memory, each block a wait for its rows: past a number of blocks that
/// follows the canvas's area, the rest is filled by sweeping the canvas in memory order (FloodFillSweep).
class FloodFillTool final : public Tool {
public:
    FloodFillTool() = default;
    /// Blocks walked before the sweep takes over: one per this many canvas pixels, at least kMinWalkBlocks. A block
    /// walked costs what sweeping a few hundred pixels does, even on a canvas the processor's caches hold: a region
    /// the walk does not finish costs its sweep and a tenth at most, on small canvases as on large ones.
    static constexpr qint64 kPixelsPerWalkBlock = 4096;
    static constexpr qint64 kMinWalkBlocks = 64;
    /// With a fixed number of blocks walked before the sweep (0: the sweep does everything).
    explicit FloodFillTool(qint64 walkBlocks) : m_walkBlocks(std::max<qint64>(walkBlocks, 0)) {}

    QString name() const override { return QStringLiteral("Fill"); }
    /// The fill happens on down and its rectangle is returned until up.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;

    PixelRect affected;

private:
    PixelRect fill(qint64 x, qint64 y, bool secondaryButton, Canvas& canvas, PaintUndoStack& undo,
                   const ToolContext& context);

    std::optional<qint64> m_walkBlocks;
};

}  // namespace qv::paint
