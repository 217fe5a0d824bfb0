#include "PaintCore/ShapeRaster.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "PaintCore/Bresenham.h"

namespace qv::paint {

namespace {

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(double k, Vec a)
{
    return {k * a.x, k * a.y};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}
double length(Vec a)
{
    return std::hypot(a.x, a.y);
}

Vec normalizedOrSelf(Vec a)
{
    const double l = length(a);
    return l > 0 ? Vec{a.x / l, a.y / l} : a;
}

/// The n − 1 points strictly between the ends of the arc around `c`, about 1.5 pixels apart.
std::vector<Vec> arc(Vec c, Vec from, Vec to, double radius)
{
    const double start = std::atan2(from.y - c.y, from.x - c.x);
    double sweep = std::atan2(to.y - c.y, to.x - c.x) - start;
    if (sweep > std::numbers::pi)
        sweep -= 2 * std::numbers::pi;
    else if (sweep < -std::numbers::pi)
        sweep += 2 * std::numbers::pi;
    const int n = std::max(2, int(std::ceil(radius * std::abs(sweep) / 1.5)));
    std::vector<Vec> points;
    points.reserve(size_t(n - 1));
    for (int k = 1; k < n; ++k) {
        const double angle = start + sweep * k / n;
        points.push_back({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)});
    }
    return points;
}

std::vector<Vec> disc(Vec c, double radius)
{
    const int n = std::max(8, int(std::ceil(radius * 2 * std::numbers::pi / 1.5)));
    std::vector<Vec> points;
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double angle = i * 2 * std::numbers::pi / n;
        points.push_back({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)});
    }
    return points;
}

/// Pairs sorted crossings even-odd.
template <class Emit>
void pairCrossings(std::vector<double>& crossings, Emit emit)
{
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        emit(crossings[i], crossings[i + 1]);
}

}  // namespace

std::vector<PixelPoint> ShapeRaster::bezier(PixelPoint p0, PixelPoint p1, PixelPoint p2, PixelPoint p3)
{
    qint64 n = std::abs(p1.x - p0.x) + std::abs(p1.y - p0.y) + std::abs(p2.x - p1.x) + std::abs(p2.y - p1.y)
               + std::abs(p3.x - p2.x) + std::abs(p3.y - p2.y);
    if (n < 3)
        n = 2;
    n = std::min<qint64>(n, 4096);
    std::vector<PixelPoint> path;
    std::optional<PixelPoint> previous;
    for (qint64 i = 0; i <= n; ++i) {
        const double t = double(i) / double(n);
        const double s = 1 - t;
        const auto at = [&](double a, double b, double c, double d) {
            return qint64(std::llround(t * t * t * d + (3 * t * t * s * c + (s * s * s * a + 3 * t * s * s * b))));
        };
        const PixelPoint sample{at(double(p0.x), double(p1.x), double(p2.x), double(p3.x)),
                                at(double(p0.y), double(p1.y), double(p2.y), double(p3.y))};
        if (!previous) {
            path.push_back(sample);
        } else if (sample != *previous) {
            const std::vector<PixelPoint> line = Bresenham::line(*previous, sample);
            path.insert(path.end(), line.begin() + 1, line.end());
        }
        previous = sample;
    }
    return path;
}

std::vector<PixelPoint> ShapeRaster::rectangleVertices(const PixelRect& r)
{
    if (r.isEmpty())
        return {};
    const qint64 right = r.x + r.width - 1;
    const qint64 bottom = r.y + r.height - 1;
    return {{r.x, r.y}, {right, r.y}, {right, bottom}, {r.x, bottom}};
}

std::vector<PixelPoint> ShapeRaster::ellipseOutline(const PixelRect& r)
{
    if (r.isEmpty())
        return {};
    // The integer midpoint ellipse stepper over the bounding box. The error terms grow with a·b·max(a, b), so
    // they are kept in 128 bits: exact, and never overflowing, for any rectangle a script can describe.
    using Wide = __int128;
    const Wide a = r.width - 1;
    const Wide b = r.height - 1;
    const qint64 b1 = qint64(b & 1);
    Wide dx = 4 * (1 - a) * b * b;
    Wide dy = 4 * (b1 + 1) * a * a;
    Wide err = dx + dy + b1 * a * a;
    qint64 x0 = r.x;
    qint64 x1 = r.x + r.width - 1;
    qint64 y0 = r.y + r.height / 2;
    qint64 y1 = y0 - b1;
    const Wide a8 = 8 * a * a;
    const Wide b8 = 8 * b * b;

    std::vector<PixelPoint> points;
    points.reserve(size_t(2 * (r.width + r.height)));
    do {
        points.push_back({x1, y0});
        points.push_back({x0, y0});
        points.push_back({x0, y1});
        points.push_back({x1, y1});
        const Wide e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a8;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b8;
            err += dx;
        }
    } while (x0 <= x1);
    while (y0 - y1 <= b) {  // flat ellipses: finish the tips
        points.push_back({x0 - 1, y0});
        points.push_back({x1 + 1, y0});
        points.push_back({x0 - 1, y1});
        points.push_back({x1 + 1, y1});
        ++y0;
        --y1;
    }
    return points;
}

std::vector<PixelRect> ShapeRaster::spans(std::span<const PixelPoint> points)
{
    std::map<qint64, std::pair<qint64, qint64>> rows;
    for (const PixelPoint& p : points) {
        auto [it, inserted] = rows.try_emplace(p.y, p.x, p.x);
        if (!inserted) {
            it->second.first = std::min(it->second.first, p.x);
            it->second.second = std::max(it->second.second, p.x);
        }
    }
    std::vector<PixelRect> result;
    result.reserve(rows.size());
    for (const auto& [y, range] : rows)
        result.push_back({range.first, y, range.second - range.first + 1, 1});
    return result;
}

std::vector<PixelRect> ShapeRaster::polygonSpans(std::span<const PixelPoint> v)
{
    const size_t n = v.size();
    if (n < 3)
        return {};
    qint64 minY = v[0].y, maxY = v[0].y;
    for (const PixelPoint& p : v) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    std::vector<PixelRect> result;
    std::vector<double> crossings;
    for (qint64 y = minY; y <= maxY; ++y) {
        const double s = double(y) + 0.5;
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const PixelPoint a = v[i];
            const PixelPoint b = v[(i + 1) % n];
            const double ya = double(a.y) + 0.5, yb = double(b.y) + 0.5;
            if ((s >= ya && s < yb) || (s < ya && s >= yb))
                crossings.push_back(std::round((s - ya) / double(b.y - a.y) * double(b.x - a.x) + double(a.x)));
        }
        pairCrossings(crossings, [&](double left, double right) {
            if (right >= left)
                result.push_back({qint64(left), y, qint64(right - left) + 1, 1});
        });
    }
    return result;
}

std::vector<PixelRect> ShapeRaster::fillPolygon(std::span<const Vec> v)
{
    const size_t n = v.size();
    if (n < 3)
        return {};
    double minY = v[0].y, maxY = v[0].y;
    for (const Vec& p : v) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (!std::isfinite(minY) || !std::isfinite(maxY))
        return {};
    const qint64 firstRow = qint64(std::ceil(minY - 0.5));
    const qint64 endRow = qint64(std::ceil(maxY - 0.5));
    std::vector<PixelRect> result;
    std::vector<double> crossings;
    for (qint64 y = firstRow; y < endRow; ++y) {
        const double s = double(y) + 0.5;
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const Vec a = v[i];
            const Vec b = v[(i + 1) % n];
            if ((s >= a.y && s < b.y) || (s < a.y && s >= b.y))
                crossings.push_back(a.x + (b.x - a.x) * ((s - a.y) / (b.y - a.y)));
        }
        pairCrossings(crossings, [&](double left, double right) {
            const qint64 first = qint64(std::ceil(left - 0.5));
            const qint64 end = qint64(std::ceil(right - 0.5));
            if (end > first)
                result.push_back({first, y, end - first, 1});
        });
    }
    return result;
}

std::vector<std::vector<Vec>> ShapeRaster::join(const Corner& c, bool sharp)
{
    const Vec v = c.vertex;
    const double e = (c.radius - c.half) * std::tan(c.halfTurn);
    const Vec p1 = v - e * c.u1 + c.half * c.m1;
    const Vec p2 = v + e * c.u2 + c.half * c.m2;
    if (sharp) {
        const double miter = c.half / std::cos(c.halfTurn);
        if (miter / c.half <= 10)
            return {{p1, v + miter * c.bisector, p2, v}};
        return {{p1, p2, v}};  // beyond the miter limit: bevel
    }
    const Vec a1 = v - e * c.u1 - c.half * c.m1;
    const Vec a2 = v + e * c.u2 - c.half * c.m2;
    const Vec centre = v - ((c.radius - c.half) / std::cos(c.halfTurn)) * c.bisector;
    const double inner = c.radius - 2 * c.half;

    std::vector<Vec> pie{p1};
    const std::vector<Vec> outer = arc(centre, p1, p2, c.radius);
    pie.insert(pie.end(), outer.begin(), outer.end());
    pie.push_back(p2);
    if (inner > 0) {
        pie.push_back(a2);
        const std::vector<Vec> innerArc = arc(centre, a2, a1, inner);
        pie.insert(pie.end(), innerArc.begin(), innerArc.end());
        pie.push_back(a1);
        return {pie};
    }
    pie.push_back(centre);
    if (e <= 1e-9)
        return {pie};
    double reach = c.half / std::cos(c.halfTurn);
    const double sine = std::sin(c.halfTurn);
    if (sine > 1e-9)
        reach = std::min(reach, c.shorterEdge / sine);
    return {pie, {centre, a2, v - reach * c.bisector, a1}};
}

std::vector<std::vector<Vec>> ShapeRaster::outlinePolygons(std::span<const PixelPoint> input, qint64 thickness,
                                                           CornerStyle corners)
{
    const qint64 w = std::max<qint64>(thickness, 2);
    const double half = double(w) / 2;
    const double offset = w % 2 != 0 ? 0.5 : 1.0;
    const bool sharp = corners == CornerStyle::sharp;
    std::vector<Vec> p;
    for (const PixelPoint& q : input) {
        const Vec point{double(q.x) + offset, double(q.y) + offset};
        if (p.empty() || p.back() != point)
            p.push_back(point);
    }
    while (p.size() > 1 && p.front() == p.back())
        p.pop_back();
    if (p.empty())
        return {};

    const auto cap = [&](Vec at, Vec direction) -> std::vector<Vec> {
        if (!sharp)
            return disc(at, half);
        const Vec side{-direction.y, direction.x};
        return {at + half * side, at + half * side + half * direction, at - half * side + half * direction,
                at - half * side};
    };
    if (p.size() == 1) {
        if (!sharp)
            return {disc(p[0], half)};
        return {{{p[0].x - half, p[0].y - half},
                 {p[0].x + half, p[0].y - half},
                 {p[0].x + half, p[0].y + half},
                 {p[0].x - half, p[0].y + half}}};
    }

    const size_t n = p.size();
    const double styleRadius = outerRadius(corners, w).value_or(0);
    std::vector<std::optional<Corner>> cornerAt(n);
    for (size_t k = 0; k < n; ++k) {
        const Vec d1 = p[k] - p[(k + n - 1) % n];
        const Vec d2 = p[(k + 1) % n] - p[k];
        const double l1 = length(d1), l2 = length(d2);
        if (!(l1 > 0 && l2 > 0))
            continue;
        const Vec u1{d1.x / l1, d1.y / l1};
        const Vec u2{d2.x / l2, d2.y / l2};
        const double turn = std::acos(std::clamp(dot(u1, u2), -1.0, 1.0));
        if (!(turn > 1e-6 && turn < 3.141591653589793))
            continue;
        const double q = u1.x * u2.y - u1.y * u2.x > 0 ? -1 : 1;
        Corner c;
        c.vertex = p[k];
        c.u1 = u1;
        c.u2 = u2;
        c.m1 = {q * -u1.y, q * u1.x};
        c.m2 = {q * -u2.y, q * u2.x};
        c.bisector = normalizedOrSelf(c.m1 + c.m2);
        c.half = half;
        c.halfTurn = turn / 2;
        c.shorterEdge = std::min(l1, l2);
        c.radius =
            sharp ? half : std::max(half, std::min(half + 0.5 * c.shorterEdge / std::tan(turn / 2), styleRadius));
        cornerAt[k] = c;
    }
    const auto inset = [&](size_t k) {
        const auto& c = cornerAt[k];
        return c ? (c->radius - c->half) * std::tan(c->halfTurn) : 0.0;
    };

    std::vector<std::vector<Vec>> fragments;
    for (size_t j = 0; j < n; ++j) {
        const Vec from = p[j];
        const Vec to = p[(j + 1) % n];
        const double len = length(to - from);
        const Vec dir{(to.x - from.x) / len, (to.y - from.y) / len};
        const double r = inset(j);
        const double q = inset((j + 1) % n);
        if (q >= len - r)
            continue;
        const Vec s = from + r * dir;
        const Vec e = to - q * dir;
        const Vec normal{-half * dir.y, half * dir.x};
        fragments.push_back({s + normal, e + normal, e - normal, s - normal});
    }
    for (size_t k = 0; k < n; ++k) {
        if (cornerAt[k]) {
            for (std::vector<Vec>& f : join(*cornerAt[k], sharp))
                fragments.push_back(std::move(f));
            continue;
        }
        const Vec m = normalizedOrSelf(p[k] - p[(k + n - 1) % n]);
        const Vec next = normalizedOrSelf(p[(k + 1) % n] - p[k]);
        if (dot(m, next) < 0)
            fragments.push_back(cap(p[k], m));
    }
    return fragments;
}

std::vector<PixelRect> ShapeRaster::outlineSpans(std::span<const PixelPoint> points, qint64 thickness,
                                                 CornerStyle corners)
{
    std::vector<PixelRect> result;
    for (const std::vector<Vec>& fragment : outlinePolygons(points, thickness, corners)) {
        const std::vector<PixelRect> spans = fillPolygon(fragment);
        result.insert(result.end(), spans.begin(), spans.end());
    }
    return result;
}

std::vector<CoverageShape> ShapeRaster::outlineCoverageShapes(std::span<const PixelPoint> points, qint64 thickness,
                                                              CornerStyle corners)
{
    std::vector<CoverageShape> result;
    for (std::vector<Vec>& fragment : outlinePolygons(points, thickness, corners))
        result.push_back(CoverageShape::polygon(std::move(fragment)));
    return result;
}

}  // namespace qv::paint
