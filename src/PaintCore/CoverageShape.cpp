#include "PaintCore/CoverageShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PaintCore/Saturating.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

namespace {

/// Whether the side P→Q crosses the line at height y (half-open in y).
bool crosses(Vec p, Vec q, double y)
{
    return (y >= p.y && y < q.y) || (y < p.y && y >= q.y);
}

double crossingX(Vec p, Vec q, double y)
{
    return p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
}

}  // namespace

CoverageShape::Bounds CoverageShape::bounds() const
{
    return std::visit(qv::overloaded{
                          [](const Disc& d) {
                              return Bounds{d.center.x - d.radius, d.center.y - d.radius, d.center.x + d.radius,
                                            d.center.y + d.radius};
                          },
                          [](const Capsule& c) {
                              return Bounds{
                                  std::min(c.from.x, c.to.x) - c.radius, std::min(c.from.y, c.to.y) - c.radius,
                                  std::max(c.from.x, c.to.x) + c.radius, std::max(c.from.y, c.to.y) + c.radius};
                          },
                          [](const Polygon& p) {
                              if (p.vertices.empty())
                                  return Bounds{};
                              Bounds b{p.vertices[0].x, p.vertices[0].y, p.vertices[0].x, p.vertices[0].y};
                              for (const Vec& v : p.vertices) {
                                  b.minX = std::min(b.minX, v.x);
                                  b.minY = std::min(b.minY, v.y);
                                  b.maxX = std::max(b.maxX, v.x);
                                  b.maxY = std::max(b.maxY, v.y);
                              }
                              return b;
                          },
                          [](const Ellipse& e) {
                              return Bounds{e.center.x - e.rx, e.center.y - e.ry, e.center.x + e.rx, e.center.y + e.ry};
                          },
                          [](const Ring& r) {
                              return Bounds{r.center.x - r.outerRX, r.center.y - r.outerRY, r.center.x + r.outerRX,
                                            r.center.y + r.outerRY};
                          },
                      },
                      value);
}

PixelRect CoverageShape::pixelBounds() const
{
    const Bounds b = bounds();
    if (std::isnan(b.minX) || std::isnan(b.minY) || std::isnan(b.maxX) || std::isnan(b.maxY))
        return PixelRect::empty;
    const qint64 x = saturatingInt(std::floor(b.minX));
    const qint64 y = saturatingInt(std::floor(b.minY));
    return {x, y, std::max<qint64>(0, saturatingInt(std::ceil(b.maxX)) - x),
            std::max<qint64>(0, saturatingInt(std::ceil(b.maxY)) - y)};
}

void CoverageShape::appendIntervals(double y, std::vector<Interval>& into, std::vector<double>& crossings) const
{
    std::visit(qv::overloaded{
                   [&](const Disc& d) {
                       const double dy = y - d.center.y;
                       const double t = d.radius * d.radius - dy * dy;
                       if (t >= 0) {
                           const double h = std::sqrt(t);
                           into.push_back({d.center.x - h, d.center.x + h});
                       }
                   },
                   [&](const Capsule& c) {
                       double lo = std::numeric_limits<double>::infinity();
                       double hi = -std::numeric_limits<double>::infinity();
                       const double r2 = c.radius * c.radius;
                       if (const double d = r2 - (y - c.from.y) * (y - c.from.y); d >= 0) {
                           lo = c.from.x - std::sqrt(d);
                           hi = c.from.x + std::sqrt(d);
                       }
                       if (const double d = r2 - (y - c.to.y) * (y - c.to.y); d >= 0) {
                           lo = std::min(lo, c.to.x - std::sqrt(d));
                           hi = std::max(hi, c.to.x + std::sqrt(d));
                       }
                       const double ex = c.to.x - c.from.x, ey = c.to.y - c.from.y;
                       const double lengthSquared = ex * ex + ey * ey;
                       if (lengthSquared > 0) {
                           const double length = std::sqrt(lengthSquared);
                           const Vec n{-c.radius * ey / length, c.radius * ex / length};
                           const Vec corners[4] = {{c.from.x + n.x, c.from.y + n.y},
                                                   {c.to.x + n.x, c.to.y + n.y},
                                                   {c.to.x - n.x, c.to.y - n.y},
                                                   {c.from.x - n.x, c.from.y - n.y}};
                           for (int i = 0; i < 4; ++i) {
                               const Vec p = corners[i], q = corners[(i + 1) % 4];
                               if (crosses(p, q, y)) {
                                   const double x = crossingX(p, q, y);
                                   lo = std::min(lo, x);
                                   hi = std::max(hi, x);
                               }
                           }
                       }
                       if (hi > lo)
                           into.push_back({lo, hi});
                   },
                   [&](const Polygon& p) {
                       const size_t n = p.vertices.size();
                       if (n < 2)
                           return;
                       crossings.clear();
                       for (size_t i = 0; i < n; ++i) {
                           const Vec a = p.vertices[i], b = p.vertices[(i + 1) % n];
                           if (crosses(a, b, y)) {
                               // A NaN would break the sort's ordering; such a side covers nothing.
                               if (const double x = crossingX(a, b, y); !std::isnan(x))
                                   crossings.push_back(x);
                           }
                       }
                       std::sort(crossings.begin(), crossings.end());
                       for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                           if (crossings[i] < crossings[i + 1])
                               into.push_back({crossings[i], crossings[i + 1]});
                   },
                   [&](const Ellipse& e) {
                       if (!(e.rx > 0 && e.ry > 0))
                           return;
                       const double v = (y - e.center.y) / e.ry;
                       const double t = 1 - v * v;
                       if (t >= 0) {
                           const double h = e.rx * std::sqrt(t);
                           into.push_back({e.center.x - h, e.center.x + h});
                       }
                   },
                   [&](const Ring& r) {
                       if (!(r.outerRX > 0 && r.outerRY > 0))
                           return;
                       const double v = (y - r.center.y) / r.outerRY;
                       const double t = 1 - v * v;
                       if (!(t >= 0))
                           return;
                       const double ho = r.outerRX * std::sqrt(t);
                       if (r.innerRX > 0 && r.innerRY > 0) {
                           const double vi = (y - r.center.y) / r.innerRY;
                           const double ti = 1 - vi * vi;
                           if (ti >= 0) {
                               const double hi = r.innerRX * std::sqrt(ti);
                               if (r.center.x - ho < r.center.x - hi)
                                   into.push_back({r.center.x - ho, r.center.x - hi});
                               if (r.center.x + ho > r.center.x + hi)
                                   into.push_back({r.center.x + hi, r.center.x + ho});
                               return;
                           }
                       }
                       into.push_back({r.center.x - ho, r.center.x + ho});
                   },
               },
               value);
}

}  // namespace qv::paint
