#include "PaintCore/PendingShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "PaintCore/Bresenham.h"
#include "PaintCore/CanvasScale.h"
#include "PaintCore/HandleMetrics.h"
#include "PaintCore/ShapeGeometry.h"
#include "PaintCore/ShapeRaster.h"
#include "PaintCore/ShapeStroking.h"

namespace qv::paint {

QString PendingShape::Kind::label() const
{
    switch (tag) {
    case Tag::shape:
        return QStringLiteral("Shape");
    case Tag::line:
        return QStringLiteral("Line");
    case Tag::curve:
        return QStringLiteral("Curve");
    case Tag::rectangle:
        return QStringLiteral("Rectangle");
    case Tag::ellipse:
        return QStringLiteral("Ellipse");
    }
    return QString();
}

ShapeFill PendingShape::effectiveFill() const
{
    return kind.tag == Kind::Tag::line || kind.tag == Kind::Tag::curve ? ShapeFill::outline : fill;
}

qint64 PendingShape::thickness() const
{
    return std::max<qint64>(context.brushSize, 1);
}

PendingShape PendingShape::line(PixelPoint from, PixelPoint to, const ToolContext& context, bool secondaryButton)
{
    return {Kind::line(), secondaryButton, ShapeFill::outline, context, PixelPoint::bounding(std::array{from, to}),
            {from, to}};
}

PendingShape PendingShape::curve(PixelPoint from, PixelPoint to, PixelPoint control1, PixelPoint control2,
                                 const ToolContext& context, bool secondaryButton)
{
    return {Kind::curve(),
            secondaryButton,
            ShapeFill::outline,
            context,
            PixelPoint::bounding(std::array{from, to, control1, control2}),
            {from, to, control1, control2}};
}

PendingShape PendingShape::rectangle(const PixelRect& rect, ShapeFill fill, const ToolContext& context,
                                     bool secondaryButton)
{
    return {Kind::rectangle(), secondaryButton, fill, context, rect, {}};
}

PendingShape PendingShape::ellipse(const PixelRect& rect, ShapeFill fill, const ToolContext& context,
                                   bool secondaryButton)
{
    return {Kind::ellipse(), secondaryButton, fill, context, rect, {}};
}

namespace {

/// The corner of `rect` nearest to `origin`, ties to the left and top.
PixelPoint nearestCorner(const PixelRect& rect, PixelPoint origin)
{
    const qint64 right = rect.x + rect.width - 1;
    const qint64 bottom = rect.y + rect.height - 1;
    const qint64 x = std::abs(right - origin.x) < std::abs(rect.x - origin.x) ? right : rect.x;
    const qint64 y = std::abs(bottom - origin.y) < std::abs(rect.y - origin.y) ? bottom : rect.y;
    return {x, y};
}

/// One coordinate mapped from an old span of pixels onto a new one, edges onto edges.
qint64 remap(qint64 value, qint64 oldStart, qint64 oldLength, qint64 newStart, qint64 newLength)
{
    if (oldLength < 2)
        return newStart + (newLength - 1) / 2;
    const double scaled = double(value - oldStart) / double(oldLength - 1) * double(newLength - 1);
    return std::clamp(newStart + qint64(std::llround(scaled)), newStart, newStart + newLength - 1);
}

}  // namespace

std::optional<PendingShape> PendingShape::shape(ShapeKind kind, const PixelRect& rect, PixelPoint origin,
                                                ShapeFill fill, const ToolContext& context, bool secondaryButton)
{
    if (!usesVertices(kind))
        return std::nullopt;
    return PendingShape{Kind::shape(kind), secondaryButton, fill, context, rect, {nearestCorner(rect, origin)}};
}

std::optional<ShapePreview> PendingShape::preview() const
{
    const qint64 t = thickness();
    switch (kind.tag) {
    case Kind::Tag::line:
        if (points.size() < 2)
            return std::nullopt;
        return ShapePreview{ShapePreview::Line{points[0], points[1], t}};
    case Kind::Tag::curve:
        if (points.size() < 4)
            return std::nullopt;
        return ShapePreview{ShapePreview::Curve{points[0], points[1], points[2], points[3], t}};
    case Kind::Tag::rectangle:
        return ShapePreview{ShapePreview::Rect{rect, fill}};
    case Kind::Tag::ellipse:
        return ShapePreview{ShapePreview::Ellipse{rect, fill}};
    case Kind::Tag::shape:
        if (points.empty())
            return std::nullopt;
        return ShapePreview{
            ShapePreview::Polyline{ShapeGeometry::vertices(kind.shapeKind, rect, points[0]), fill, true}};
    }
    return std::nullopt;
}

ShapePreviewColors PendingShape::previewColors() const
{
    const ShapeFill effective = effectiveFill();
    const RGBA first = secondaryButton ? context.secondary : context.primary;
    const RGBA second = secondaryButton ? context.primary : context.secondary;
    ShapePreviewColors colors;
    if (effective != ShapeFill::interiorOnly)
        colors.border = first;
    if (effective != ShapeFill::outline)
        colors.interior = second;
    return colors;
}

PixelRect PendingShape::repaintRect() const
{
    if (rect.isEmpty())
        return PixelRect::empty;
    const qint64 t = thickness();
    return {rect.x - t, rect.y - t, rect.width + 2 * t, rect.height + 2 * t};
}

std::optional<PendingShape::Hit> PendingShape::hitTest(QPointF point, const CanvasScale& scale, QPointF origin) const
{
    if (rect.isEmpty())
        return std::nullopt;
    if (const auto handle = hitTestSelectionHandle(point, rect, scale, origin))
        return Hit::onHandle(*handle);
    const qint64 grow = context.brushSize < 2 ? 1 : (context.brushSize + 1) / 2;
    const QRectF view =
        scale.viewRect({rect.x - grow, rect.y - grow, rect.width + 2 * grow, rect.height + 2 * grow}, origin)
            .adjusted(-bodyBand, -bodyBand, bodyBand, bodyBand);
    // Minimum edges inside, maximum edges outside.
    if (point.x() >= view.left() && point.x() < view.left() + view.width() && point.y() >= view.top()
        && point.y() < view.top() + view.height())
        return Hit::body();
    return std::nullopt;
}

PendingShape PendingShape::moved(qint64 dx, qint64 dy) const
{
    PendingShape copy = *this;
    copy.rect.x += dx;
    copy.rect.y += dy;
    for (PixelPoint& p : copy.points)
        p = {p.x + dx, p.y + dy};
    return copy;
}

PendingShape PendingShape::moved(QPointF pressPoint, QPointF currentPoint, const CanvasScale& scale) const
{
    const PixelDelta delta = HandleMetrics::pixelDelta(pressPoint, currentPoint, scale);
    return moved(delta.dx, delta.dy);
}

PendingShape PendingShape::resized(const PixelRect& to) const
{
    if (to.width < 1 || to.height < 1)
        return *this;
    PendingShape copy = *this;
    for (PixelPoint& p : copy.points)
        p = {remap(p.x, rect.x, rect.width, to.x, to.width), remap(p.y, rect.y, rect.height, to.y, to.height)};
    if (kind.tag == Kind::Tag::shape && !copy.points.empty())
        copy.points[0] = nearestCorner(to, copy.points[0]);
    copy.rect = to;
    return copy;
}

PendingShape PendingShape::resized(SelectionHandle handle, QPointF pressPoint, QPointF currentPoint,
                                   const CanvasScale& scale) const
{
    return resized(newRect(handle, rect, pressPoint, currentPoint, scale));
}

PixelRect PendingShape::commit(Canvas& canvas, PaintUndoStack& undo) const
{
    const qint64 t = thickness();
    const ShapePreviewColors colors = previewColors();
    const QString label = kind.label();
    const AntialiasLevel aa = context.antialiasing;
    const std::uint64_t seed = textureSeed(rect);

    if (kind.tag == Kind::Tag::line || kind.tag == Kind::Tag::curve) {
        const bool complete = points.size() >= (kind.tag == Kind::Tag::line ? 2u : 4u);
        if (!colors.border || !complete)
            return PixelRect::empty;
        const std::vector<PixelPoint> path = kind.tag == Kind::Tag::line
                                                 ? Bresenham::line(points[0], points[1])
                                                 : ShapeRaster::bezier(points[0], points[2], points[3], points[1]);
        return strokePath(path, t, *colors.border, canvas, undo, label, aa, context.outlineTexture, seed);
    }
    if (rect.isEmpty() || (kind.tag == Kind::Tag::shape && points.empty()))
        return PixelRect::empty;

    const std::vector<PixelPoint> vertices = kind.tag == Kind::Tag::shape
                                                 ? ShapeGeometry::vertices(kind.shapeKind, rect, points[0])
                                                 : std::vector<PixelPoint>();
    const std::vector<PixelPoint> ring =
        kind.tag == Kind::Tag::ellipse ? ShapeRaster::ellipseOutline(rect) : std::vector<PixelPoint>();

    PixelRect result = PixelRect::empty;
    if (colors.interior) {
        const RGBA color = *colors.interior;
        if (isOn(aa)) {
            CoverageShape shape = CoverageShape::polygon({});
            if (kind.tag == Kind::Tag::rectangle) {
                const double x0 = double(rect.x), y0 = double(rect.y);
                const double x1 = double(rect.maxX()), y1 = double(rect.maxY());
                shape = CoverageShape::polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
            } else if (kind.tag == Kind::Tag::ellipse) {
                shape = CoverageShape::ellipse(
                    {double(rect.x) + double(rect.width) * 0.5, double(rect.y) + double(rect.height) * 0.5},
                    double(rect.width) * 0.5, double(rect.height) * 0.5);
            } else {
                std::vector<Vec> polygon;
                for (const PixelPoint& p : vertices)
                    polygon.push_back({double(p.x), double(p.y)});
                shape = CoverageShape::polygon(std::move(polygon));
            }
            result = result.united(
                fillCoverage(std::span(&shape, 1), color, samples(aa), canvas, undo, label, context.fillTexture, seed));
        } else {
            std::vector<PixelRect> spans;
            if (kind.tag == Kind::Tag::rectangle)
                spans = {rect};
            else if (kind.tag == Kind::Tag::ellipse)
                spans = ShapeRaster::spans(ring);
            else
                spans = ShapeRaster::polygonSpans(vertices);
            result = result.united(context.fillTexture == ShapeTexture::solid
                                       ? fillSpans(spans, color, canvas, undo, label)
                                       : fillTextured(spans, context.fillTexture, seed, color, canvas, undo, label));
        }
    }
    if (colors.border) {
        const RGBA color = *colors.border;
        PixelRect outline = PixelRect::empty;
        if (kind.tag == Kind::Tag::ellipse) {
            // The ring is a point set by quadrant, not a path: every point is stamped on its own.
            if (isOn(aa)) {
                std::vector<CoverageShape> discs;
                discs.reserve(ring.size());
                const double radius = double(std::max<qint64>(t, 1)) / 2;
                for (const PixelPoint& p : ring)
                    discs.push_back(CoverageShape::disc({double(p.x) + 0.5, double(p.y) + 0.5}, radius));
                outline = fillCoverage(discs, color, samples(aa), canvas, undo, label, context.outlineTexture, seed);
            } else {
                outline = strokePath(ring, t, color, canvas, undo, label, aa, context.outlineTexture, seed);
            }
        } else {
            const std::vector<PixelPoint> outlineVertices =
                kind.tag == Kind::Tag::rectangle ? ShapeRaster::rectangleVertices(rect) : vertices;
            outline = strokeOutline(outlineVertices, t, context.corners, color, canvas, undo, label, aa,
                                    context.outlineTexture, seed);
        }
        result = result.united(outline);
    }
    return result;
}

}  // namespace qv::paint
