#pragma once

#include <cstdint>
#include <optional>

#include "PaintCore/BrushKind.h"
#include "PaintCore/StrokeLayer.h"
#include "PaintCore/Tool.h"

namespace qv::paint {

/// The textured kinds of the brush gallery: two calligraphy pens, oil, crayon, marker, natural pencil and
/// watercolour. One dab per pixel of the Bresenham path. The grain depends only on the seed and the canvas
/// position, so it is fixed to the canvas: painting the same place again hits the same pixels. The marker and
/// watercolour accumulate in a stroke layer, so a stroke never darkens where it crosses itself.
class TexturedBrushTool final : public Tool {
public:
    /// Seeded from 8 bytes of the system's random source. A kind that is not textured gives calligraphy1.
    explicit TexturedBrushTool(BrushKind kind = BrushKind::calligraphy1);
    TexturedBrushTool(BrushKind kind, std::uint64_t seed);

    QString name() const override { return QStringLiteral("TexturedBrush"); }
    PixelRect handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo, const ToolContext& context) override;
    std::optional<PixelRect> lastEventRegion() const override { return m_lastEvent; }

    BrushKind kind() const { return m_kind; }
    /// Textured kinds only; returns false and keeps the kind for the brush and the airbrush. The seed stays.
    bool setKind(BrushKind kind);
    std::uint64_t seed() const { return m_seed; }

private:
    PixelRect dab(PixelPoint at, std::optional<PixelPoint> from, qint64 size, Canvas& canvas, PaintUndoStack& undo);
    PixelRect extend(PixelPoint to, qint64 size, Canvas& canvas, PaintUndoStack& undo);
    PixelRect grainDab(PixelPoint at, qint64 tipSize, double threshold, Canvas& canvas, PaintUndoStack& undo);
    PixelRect oilDab(PixelPoint at, qint64 size, double radius, Canvas& canvas, PaintUndoStack& undo);
    PixelRect calligraphyDab(PixelPoint at, qint64 size, Canvas& canvas, PaintUndoStack& undo);

    BrushKind m_kind = BrushKind::calligraphy1;
    std::optional<PixelPoint> m_last;
    RGBA m_color = RGBA::black;
    std::uint64_t m_seed = 0;
    std::optional<StrokeLayer> m_layer;
    PixelRect m_affected;
    PixelRect m_lastEvent;
};

}  // namespace qv::paint
