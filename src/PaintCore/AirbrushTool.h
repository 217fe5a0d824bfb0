#pragma once

#include <cstdint>

#include "PaintCore/SeededGenerator.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// Sprays a burst of single-pixel dots at random positions in a disc around the pointer for every event. The
/// document repeats the last position as a drag while the button is held, so the spray builds up. The random
/// sequence continues from burst to burst and stroke to stroke.
class AirbrushTool final : public Tool {
public:
    /// Seeded from 8 bytes of the system's random source.
    AirbrushTool();
    explicit AirbrushTool(std::uint64_t seed);

    QString name() const override { return QStringLiteral("Airbrush"); }
    /// The radius is max(1, brush size). Returns the union of the stroke's reachable discs.
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;
    std::optional<PixelRect> lastEventRegion() const override { return lastEvent; }

    SeededGenerator generator;
    RGBA color = RGBA::black;
    bool tracking = false;
    PixelRect affected;
    PixelRect lastEvent;

private:
    PixelRect spray(qint64 x, qint64 y, qint64 radius, Canvas& canvas, PaintUndoStack& undo);
};

}  // namespace qv::paint
