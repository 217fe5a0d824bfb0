#include "PaintCore/TexturedBrushTool.h"

#include <algorithm>
#include <cmath>

#include <QRandomGenerator>

#include "PaintCore/Bresenham.h"
#include "PaintCore/BrushStamp.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ShapeStroking.h"
#include "PaintCore/ShapeTexture.h"
#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

namespace {

bool usesLayer(BrushKind kind)
{
    return kind == BrushKind::marker || kind == BrushKind::watercolor;
}

}  // namespace

TexturedBrushTool::TexturedBrushTool(BrushKind kind) : TexturedBrushTool(kind, QRandomGenerator::system()->generate64())
{
}

TexturedBrushTool::TexturedBrushTool(BrushKind kind, std::uint64_t seed) : m_seed(seed)
{
    setKind(kind);
}

bool TexturedBrushTool::setKind(BrushKind kind)
{
    if (!isTextured(kind))
        return false;
    m_kind = kind;
    return true;
}

PixelRect TexturedBrushTool::grainDab(PixelPoint at, qint64 tipSize, double threshold, Canvas& canvas,
                                      PaintUndoStack& undo)
{
    PixelRect result = PixelRect::empty;
    for (const PixelRect& row : BrushStamp::rows(at.x, at.y, tipSize, BrushTip::round)) {
        const PixelRect run = row.clamped(canvas.bounds());
        if (run.isEmpty())
            continue;
        undo.record(canvas, run, name());
        for (qint64 c = run.x; c < run.maxX(); ++c)
            if (textureNoise(c, run.y, m_seed) < threshold)
                canvas.setPixel(c, run.y, m_color);
        result = result.united(run);
    }
    return result;
}

PixelRect TexturedBrushTool::oilDab(PixelPoint at, qint64 size, double radius, Canvas& canvas, PaintUndoStack& undo)
{
    PixelRect result = PixelRect::empty;
    for (const PixelRect& row : BrushStamp::rows(at.x, at.y, size, BrushTip::round)) {
        const PixelRect run = row.clamped(canvas.bounds());
        if (run.isEmpty())
            continue;
        undo.record(canvas, run, name());
        for (qint64 c = run.x; c < run.maxX(); ++c) {
            if (!(textureNoise(c, run.y, m_seed) < 0.7))
                continue;
            const double dx = double(c - at.x), dy = double(run.y - at.y);
            const double t = std::min(std::sqrt(dx * dx + dy * dy) / radius, 1.0);
            const double f = 1 - 0.35 * t * t;  // darker towards the rim
            const auto channel = [f](std::uint8_t v) { return std::uint8_t(f * double(v)); };
            canvas.setPixel(c, run.y, {channel(m_color.r), channel(m_color.g), channel(m_color.b), 255});
        }
        result = result.united(run);
    }
    return result;
}

PixelRect TexturedBrushTool::calligraphyDab(PixelPoint at, qint64 size, Canvas& canvas, PaintUndoStack& undo)
{
    const double r = double(std::max<qint64>(1, size)) * 0.5;
    const double d = r / 1.4142135623730951;
    const qint64 x0 = qint64(std::llround(double(at.x) - d));
    const qint64 x1 = qint64(std::llround(double(at.x) + d));
    const bool rising = m_kind == BrushKind::calligraphy2;
    const qint64 y0 = qint64(std::llround(rising ? double(at.y) + d : double(at.y) - d));
    const qint64 y1 = qint64(std::llround(rising ? double(at.y) - d : double(at.y) + d));
    const std::vector<PixelPoint> pen = Bresenham::line({x0, y0}, {x1, y1});
    return strokePath(pen, 1, m_color, canvas, undo, name(), AntialiasLevel::off, ShapeTexture::solid, 0);
}

PixelRect TexturedBrushTool::dab(PixelPoint at, std::optional<PixelPoint> from, qint64 size, Canvas& canvas,
                                 PaintUndoStack& undo)
{
    const double r = double(std::max<qint64>(1, size)) * 0.5;
    switch (m_kind) {
    case BrushKind::calligraphy1:
    case BrushKind::calligraphy2:
        return calligraphyDab(at, size, canvas, undo);
    case BrushKind::oil:
        return oilDab(at, size, r, canvas, undo);
    case BrushKind::crayon:
        return grainDab(at, size, 0.45, canvas, undo);
    case BrushKind::naturalPencil:
        return grainDab(at, size < 3 ? 1 : 2, 0.6, canvas, undo);
    case BrushKind::marker:
    case BrushKind::watercolor: {
        if (!m_layer)  // a kind changed in the middle of a stroke: the stroke goes on in a layer of its own
            m_layer.emplace(1);
        const bool marker = m_kind == BrushKind::marker;
        const double radius = marker ? r : 1.5 * r;
        const Vec centre{double(at.x) + 0.5, double(at.y) + 0.5};
        const CoverageShape shape =
            from && *from != at ? CoverageShape::capsule({double(from->x) + 0.5, double(from->y) + 0.5}, centre, radius)
                                : CoverageShape::disc(centre, radius);
        const StrokeLayer::Paint paint{m_color, std::uint8_t(marker ? 128 : 64)};
        return m_layer->add(shape, nullptr, canvas, undo, name(),
                            [&](qint64, qint64, bool) -> std::optional<StrokeLayer::Paint> { return paint; });
    }
    case BrushKind::brush:
    case BrushKind::airbrush:
        break;
    }
    return PixelRect::empty;
}

PixelRect TexturedBrushTool::extend(PixelPoint to, qint64 size, Canvas& canvas, PaintUndoStack& undo)
{
    if (!m_last) {
        m_lastEvent = PixelRect::empty;
        return m_affected;
    }
    PixelRect event = PixelRect::empty;
    if (to != *m_last) {
        // Dabs centred farther out cannot touch the canvas; the first dab walked from outside has no
        // predecessor, and that changes nothing, since it lies beyond the reach too.
        const std::vector<PixelPoint> path = Bresenham::line(*m_last, to, BrushStamp::reach(canvas.bounds(), size));
        for (size_t i = 0; i < path.size(); ++i) {
            if (path[i] == *m_last)
                continue;
            const std::optional<PixelPoint> from = i > 0 ? std::optional(path[i - 1]) : std::nullopt;
            event = event.united(dab(path[i], from, size, canvas, undo));
        }
    }
    m_lastEvent = event;
    m_affected = m_affected.united(event);
    m_last = to;
    return m_affected;
}

PixelRect TexturedBrushTool::handle(const ToolEvent& event, Canvas& canvas, PaintUndoStack& undo,
                                    const ToolContext& context)
{
    const qint64 size = context.effectiveBrushSize();
    return std::visit(qv::overloaded{
                          [&](const ToolEvent::Down& e) {
                              m_color = context.color(e.secondaryButton);
                              m_layer.reset();
                              if (usesLayer(m_kind))
                                  m_layer.emplace(1);
                              const PixelPoint p{e.x, e.y};
                              const PixelRect r = dab(p, std::nullopt, size, canvas, undo);
                              m_affected = m_lastEvent = r;
                              m_last = p;
                              return r;
                          },
                          [&](const ToolEvent::Drag& e) {
                              return extend({e.x, e.y}, size, canvas, undo);
                          },
                          [&](const ToolEvent::Up& e) {
                              const PixelRect r = extend({e.x, e.y}, size, canvas, undo);
                              m_last.reset();
                              m_affected = PixelRect::empty;
                              m_layer.reset();
                              return r;
                          },
                      },
                      event.value);
}

}  // namespace qv::paint
