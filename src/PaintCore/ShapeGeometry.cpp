#include "PaintCore/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qv::paint {

namespace {

using UnitPoint = ShapeGeometry::UnitPoint;
using Outline = std::vector<UnitPoint>;
constexpr double pi = std::numbers::pi;

std::vector<UnitPoint> normalized(std::vector<UnitPoint> points)
{
    if (points.empty())
        return points;
    double minU = points[0].u, maxU = points[0].u, minV = points[0].v, maxV = points[0].v;
    for (const UnitPoint& p : points) {
        minU = std::min(minU, p.u);
        maxU = std::max(maxU, p.u);
        minV = std::min(minV, p.v);
        maxV = std::max(maxV, p.v);
    }
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    const double spanU = maxU - minU > epsilon ? maxU - minU : epsilon;
    const double spanV = maxV - minV > epsilon ? maxV - minV : epsilon;
    for (UnitPoint& p : points)
        p = {(p.u - minU) / spanU, (p.v - minV) / spanV};
    return points;
}

Outline regular(int sides)
{
    Outline points;
    for (int i = 0; i < sides; ++i) {
        const double angle = i * 2 * pi / sides - pi / 2;
        points.push_back({std::cos(angle), std::sin(angle)});
    }
    return points;
}

Outline star(int tips, double innerRatio)
{
    Outline points;
    for (int i = 0; i < 2 * tips; ++i) {
        const double angle = i * pi / tips - pi / 2;
        const double radius = i % 2 == 0 ? 1 : innerRatio;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return normalized(std::move(points));
}

int quarterArcSegments(double radius)
{
    const double s = std::ceil(radius * 2 * (pi / 2) * 0.5 * 0.5);
    return int(std::clamp(s, 3.0, 48.0));
}

void appendQuarterArc(Outline& into, double cx, double cy, double radius, double startAngle, int segments)
{
    for (int j = 0; j <= segments; ++j) {
        const double angle = startAngle + j * (pi / 2) / segments;
        into.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
}

Outline roundedRectangle(double a, double b, double c)
{
    const double r = std::min({c, a * 0.5, b * 0.5});
    if (r <= 0)
        return {{0, 0}, {a, 0}, {a, b}, {0, b}};
    const int s = quarterArcSegments(r);
    Outline points;
    appendQuarterArc(points, r, r, r, pi, s);
    appendQuarterArc(points, a - r, r, r, 3 * pi / 2, s);
    appendQuarterArc(points, a - r, b - r, r, 0, s);
    appendQuarterArc(points, r, b - r, r, pi / 2, s);
    return points;
}

Outline calloutRounded(double a, double b)
{
    const double c = 0.75 * b;
    const double r = std::min(c, a) * 0.15;
    const int s = quarterArcSegments(r);
    Outline points;
    appendQuarterArc(points, r, r, r, pi, s);
    appendQuarterArc(points, a - r, r, r, 3 * pi / 2, s);
    appendQuarterArc(points, a - r, c - r, r, 0, s);
    points.push_back({0.42 * a, c});
    points.push_back({0.1 * a, b});
    points.push_back({0.22 * a, c});
    appendQuarterArc(points, r, c - r, r, pi / 2, s);
    return points;
}

Outline calloutOval(double a, double b)
{
    const double rx = 0.5 * a;
    const double ry = 0.375 * b;
    const int n = int(std::clamp(std::ceil((rx + ry) * pi * 0.5), 24.0, 256.0));
    constexpr double start = 2.2689280275926285;  // 130°
    constexpr double sweep = 5.8468529941810035;  // 335°: a 25° gap at the bottom left for the tail
    Outline points;
    for (int i = 0; i <= n; ++i) {
        const double angle = i * sweep / n + start;
        points.push_back({rx + rx * std::cos(angle), ry + ry * std::sin(angle)});
    }
    points.push_back({0.1 * a, b});
    return points;
}

Outline calloutCloud(double a, double b)
{
    struct Circle {
        double x, y, r;
    };
    const double m = std::min(a, b);
    std::vector<Circle> circles;
    for (int k = 0; k < 9; ++k) {
        const double t = k * 2 * pi / 9 - pi / 2;
        circles.push_back({0.5 * a + 0.36 * a * std::cos(t), 0.42 * b + 0.26 * b * std::sin(t), 0.16 * m});
    }
    circles.push_back({0.22 * a, 0.8 * b, 0.09 * m});
    circles.push_back({0.12 * a, 0.93 * b, 0.06 * m});

    const int n = int(std::clamp(std::ceil((0.36 * a + 0.26 * b + 0.16 * m) * 2 * pi * 0.5 * 0.5), 32.0, 360.0));
    const double ox = 0.5 * a, oy = 0.42 * b;
    Outline points;
    points.reserve(size_t(n));
    for (int j = 0; j < n; ++j) {
        const double phi = j * 2 * pi / n;
        const double dx = std::cos(phi), dy = std::sin(phi);
        const double ex = dx / (0.36 * a), ey = dy / (0.26 * b);
        double reach = 1 / std::sqrt(ex * ex + ey * ey);
        for (const Circle& c : circles) {
            const double wx = ox - c.x, wy = oy - c.y;
            const double d = dx * wx + dy * wy;
            const double q = d * d + c.r * c.r - (wx * wx + wy * wy);
            if (q >= 0 && std::sqrt(q) - d >= reach)
                reach = std::sqrt(q) - d;
        }
        points.push_back({ox + dx * reach, oy + dy * reach});
    }
    return points;
}

Outline heart(double a, double b)
{
    const int n = int(std::clamp(std::ceil((a + b) * 2 * 0.5), 24.0, 400.0));
    Outline points;
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = i * 2 * pi / n;
        const double s = std::sin(t);
        const double x = a * ((16 * s * s * s + 16) * 0.03125);
        const double y =
            b * ((std::cos(4 * t) - (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t)) + 12) / 29);
        points.push_back({x, y});
    }
    return points;
}

Outline curvedUnitVertices(ShapeKind kind, qint64 width, qint64 height)
{
    const double w = double(std::max<qint64>(width - 1, 1));
    const double h = double(std::max<qint64>(height - 1, 1));
    Outline points;
    switch (kind) {
    case ShapeKind::roundedRectangle:
        points = roundedRectangle(w, h, double(ShapeGeometry::roundedCornerRadius(width, height)));
        break;
    case ShapeKind::calloutRounded:
        points = calloutRounded(w, h);
        break;
    case ShapeKind::calloutOval:
        points = calloutOval(w, h);
        break;
    case ShapeKind::calloutCloud:
        points = calloutCloud(w, h);
        break;
    case ShapeKind::heart:
        points = heart(w, h);
        break;
    default:
        return {};
    }
    for (UnitPoint& p : points)
        p = {p.u / w, p.v / h};
    return normalized(std::move(points));
}

std::vector<PixelPoint> rightTriangle(const PixelRect& rect, PixelPoint origin)
{
    const qint64 right = rect.x + rect.width - 1;
    const qint64 bottom = rect.y + rect.height - 1;
    const qint64 ox = std::clamp(origin.x, rect.x, right);
    const qint64 oy = std::clamp(origin.y, rect.y, bottom);
    return {{ox, oy}, {ox == rect.x ? right : rect.x, oy}, {ox, oy == rect.y ? bottom : rect.y}};
}

}  // namespace

qint64 ShapeGeometry::roundedCornerRadius(qint64 width, qint64 height)
{
    return qint64(std::llround(double(std::min(width, height) - 1) * 0.2));
}

std::vector<ShapeGeometry::UnitPoint> ShapeGeometry::unitVertices(ShapeKind kind)
{
    switch (kind) {
    case ShapeKind::triangle:
        return {{0.5, 0}, {1, 1}, {0, 1}};
    case ShapeKind::rightTriangle:
        return {{0, 0}, {1, 1}, {0, 1}};
    case ShapeKind::diamond:
        return {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
    case ShapeKind::pentagon:
        return normalized(regular(5));
    case ShapeKind::hexagon:
        return {{0, 0.5}, {0.25, 0}, {0.75, 0}, {1, 0.5}, {0.75, 1}, {0.25, 1}};
    case ShapeKind::arrowRight:
        return {{0, 0.25}, {0.6, 0.25}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0.6, 0.75}, {0, 0.75}};
    case ShapeKind::arrowLeft:
        return {{1, 0.25}, {0.4, 0.25}, {0.4, 0}, {0, 0.5}, {0.4, 1}, {0.4, 0.75}, {1, 0.75}};
    case ShapeKind::arrowUp:
        return {{0.25, 1}, {0.25, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.75, 0.4}, {0.75, 1}};
    case ShapeKind::arrowDown:
        return {{0.25, 0}, {0.25, 0.6}, {0, 0.6}, {0.5, 1}, {1, 0.6}, {0.75, 0.6}, {0.75, 0}};
    case ShapeKind::star4:
        return star(4, 0.4);
    case ShapeKind::star5:
        return star(5, 0.382);
    case ShapeKind::star6:
        return star(6, 0.577);
    case ShapeKind::lightning:
        return normalized({{0.6, 0}, {0.2, 0.55}, {0.45, 0.55}, {0.35, 1}, {0.8, 0.4}, {0.55, 0.4}});
    case ShapeKind::roundedRectangle:
    case ShapeKind::calloutRounded:
    case ShapeKind::calloutOval:
    case ShapeKind::calloutCloud:
    case ShapeKind::heart:
        return curvedUnitVertices(kind, 24, 24);
    case ShapeKind::line:
    case ShapeKind::curve:
    case ShapeKind::ellipse:
    case ShapeKind::rectangle:
    case ShapeKind::polygon:
        return {};
    }
    return {};
}

std::vector<PixelPoint> ShapeGeometry::vertices(ShapeKind kind, const PixelRect& rect, std::optional<PixelPoint> origin)
{
    if (rect.isEmpty() || !usesVertices(kind))
        return {};
    if (kind == ShapeKind::rightTriangle && origin)
        return rightTriangle(rect, *origin);
    const Outline unit = isCurved(kind) ? curvedUnitVertices(kind, rect.width, rect.height) : unitVertices(kind);
    const qint64 right = rect.x + rect.width - 1;
    const qint64 bottom = rect.y + rect.height - 1;
    std::vector<PixelPoint> points;
    points.reserve(unit.size());
    for (const UnitPoint& p : unit) {
        const qint64 x = rect.x + qint64(std::llround(p.u * double(rect.width - 1)));
        const qint64 y = rect.y + qint64(std::llround(p.v * double(rect.height - 1)));
        points.push_back({std::clamp(x, rect.x, right), std::clamp(y, rect.y, bottom)});
    }
    return points;
}

}  // namespace qv::paint
