#include "PaintCore/ShapeStroking.h"

#include <vector>

#include "PaintCore/Bresenham.h"
#include "PaintCore/BrushStamp.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/MergedScanlineRuns.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ShapeRaster.h"
#include "PaintCore/StrokeLayer.h"

namespace qv::paint {

namespace {

PixelRect addTextured(StrokeLayer& layer, const CoverageShape& shape, ShapeTexture texture, std::uint64_t seed,
                      RGBA color, Canvas& canvas, PaintUndoStack& undo, const QString& label)
{
    const auto paint = [&](qint64 x, qint64 y, bool) -> std::optional<StrokeLayer::Paint> {
        const auto p = texturePaint(texture, color, x, y, seed);
        if (!p)
            return std::nullopt;
        return StrokeLayer::Paint{p->color, p->alpha};
    };
    return layer.add(shape, nullptr, canvas, undo, label, paint);
}

/// The first point and every point that differs from the one before it.
template <class F>
void forEachDistinct(std::span<const PixelPoint> points, F body)
{
    for (size_t i = 0; i < points.size(); ++i)
        if (i == 0 || points[i] != points[i - 1])
            body(points[i], i == 0 ? std::optional<PixelPoint>() : std::optional<PixelPoint>(points[i - 1]));
}

}  // namespace

PixelRect fillSpans(std::span<const PixelRect> spans, RGBA color, Canvas& canvas, PaintUndoStack& undo,
                    const QString& label)
{
    PixelRect result = PixelRect::empty;
    for (const PixelRect& span : spans) {
        const PixelRect clipped = span.clamped(canvas.bounds());
        if (clipped.isEmpty())
            continue;
        undo.record(canvas, clipped, label);
        canvas.fill(clipped, color);
        result = result.united(clipped);
    }
    return result;
}

PixelRect fillTextured(std::span<const PixelRect> spans, ShapeTexture texture, std::uint64_t seed, RGBA color,
                       Canvas& canvas, PaintUndoStack& undo, const QString& label)
{
    StrokeLayer layer(1);
    PixelRect result = PixelRect::empty;
    for (const PixelRect& run : mergedScanlineRuns(spans)) {
        const PixelRect c = run.clamped(canvas.bounds());
        if (c.isEmpty())
            continue;
        const double x0 = double(c.x), y0 = double(c.y), x1 = double(c.maxX()), y1 = double(c.maxY());
        const CoverageShape shape = CoverageShape::polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
        result = result.united(addTextured(layer, shape, texture, seed, color, canvas, undo, label));
    }
    return result;
}

PixelRect fillCoverage(std::span<const CoverageShape> shapes, RGBA color, int samples, Canvas& canvas,
                       PaintUndoStack& undo, const QString& label, ShapeTexture texture, std::uint64_t seed)
{
    StrokeLayer layer(samples);
    PixelRect result = PixelRect::empty;
    for (const CoverageShape& shape : shapes)
        result = result.united(addTextured(layer, shape, texture, seed, color, canvas, undo, label));
    return result;
}

PixelRect strokePath(std::span<const PixelPoint> points, qint64 thickness, RGBA color, Canvas& canvas,
                     PaintUndoStack& undo, const QString& label, AntialiasLevel antialiasing, ShapeTexture texture,
                     std::uint64_t seed)
{
    if (points.empty())
        return PixelRect::empty;
    if (isOn(antialiasing)) {
        StrokeLayer layer(samples(antialiasing));
        const double radius = double(std::max<qint64>(thickness, 1)) / 2;
        const auto centre = [](PixelPoint p) { return Vec{double(p.x) + 0.5, double(p.y) + 0.5}; };
        PixelRect result = PixelRect::empty;
        forEachDistinct(points, [&](PixelPoint p, std::optional<PixelPoint> previous) {
            const CoverageShape shape = previous ? CoverageShape::capsule(centre(*previous), centre(p), radius)
                                                 : CoverageShape::disc(centre(p), radius);
            result = result.united(addTextured(layer, shape, texture, seed, color, canvas, undo, label));
        });
        return result;
    }
    std::vector<PixelRect> rows;
    PixelRect result = PixelRect::empty;
    forEachDistinct(points, [&](PixelPoint p, std::optional<PixelPoint>) {
        const std::vector<PixelRect> stamp = BrushStamp::rows(p.x, p.y, thickness, BrushTip::round);
        if (texture == ShapeTexture::solid)
            result = result.united(fillSpans(stamp, color, canvas, undo, label));
        else
            rows.insert(rows.end(), stamp.begin(), stamp.end());
    });
    if (texture != ShapeTexture::solid)
        return fillTextured(rows, texture, seed, color, canvas, undo, label);
    return result;
}

PixelRect strokeOutline(std::span<const PixelPoint> v, qint64 thickness, CornerStyle corners, RGBA color,
                        Canvas& canvas, PaintUndoStack& undo, const QString& label, AntialiasLevel antialiasing,
                        ShapeTexture texture, std::uint64_t seed)
{
    std::vector<PixelPoint> distinct;
    for (const PixelPoint& p : v)
        if (distinct.empty() || distinct.back() != p)
            distinct.push_back(p);
    while (distinct.size() >= 2 && distinct.back() == distinct.front())
        distinct.pop_back();

    if (thickness < 2 || distinct.size() < 3) {
        std::vector<PixelPoint> path;
        for (size_t i = 0; i < v.size(); ++i) {
            const std::vector<PixelPoint> edge = Bresenham::line(v[i], v[(i + 1) % v.size()]);
            path.insert(path.end(), edge.begin(), edge.end());
        }
        return strokePath(path, thickness, color, canvas, undo, label, antialiasing, texture, seed);
    }
    if (isOn(antialiasing)) {
        const std::vector<CoverageShape> shapes = ShapeRaster::outlineCoverageShapes(v, thickness, corners);
        return fillCoverage(shapes, color, samples(antialiasing), canvas, undo, label, texture, seed);
    }
    const std::vector<PixelRect> spans = ShapeRaster::outlineSpans(v, thickness, corners);
    if (texture == ShapeTexture::solid)
        return fillSpans(spans, color, canvas, undo, label);
    return fillTextured(spans, texture, seed, color, canvas, undo, label);
}

}  // namespace qv::paint
