#include "PaintCore/ShapePreview.h"

#include <array>

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::paint {

PixelRect ShapePreview::bounds() const
{
    return std::visit(qv::overloaded{
                          [](const Line& l) {
                              return PixelPoint::bounding(std::array{l.from, l.to});
                          },
                          [](const Rect& r) { return r.rect; },
                          [](const Ellipse& e) { return e.rect; },
                          [](const Polyline& p) { return PixelPoint::bounding(p.points); },
                          [](const Curve& c) {
                              return PixelPoint::bounding(std::array{c.from, c.to, c.control1, c.control2});
                          },
                      },
                      value);
}

}  // namespace qv::paint
