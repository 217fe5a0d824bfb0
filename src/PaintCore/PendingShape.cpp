#include "PaintCore/PendingShape.h"

#include <array>
#include <cstdlib>

namespace qv::paint {

QString PendingShape::Kind::label() const
{
    switch (tag) {
    case Tag::shape: return QStringLiteral("Shape");
    case Tag::line: return QStringLiteral("Line");
    case Tag::curve: return QStringLiteral("Curve");
    case Tag::rectangle: return QStringLiteral("Rectangle");
    case Tag::ellipse: return QStringLiteral("Ellipse");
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
    return {Kind::curve(), secondaryButton, ShapeFill::outline, context,
            PixelPoint::bounding(std::array{from, to, control1, control2}), {from, to, control1, control2}};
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

std::optional<PendingShape> PendingShape::shape(ShapeKind kind, const PixelRect& rect, PixelPoint origin,
                                                ShapeFill fill, const ToolContext& context, bool secondaryButton)
{
    if (!usesVertices(kind))
        return std::nullopt;
    const qint64 right = rect.x + rect.width - 1;
    const qint64 bottom = rect.y + rect.height - 1;
    const qint64 x = std::abs(right - origin.x) < std::abs(rect.x - origin.x) ? right : rect.x;
    const qint64 y = std::abs(bottom - origin.y) < std::abs(rect.y - origin.y) ? bottom : rect.y;
    return PendingShape{Kind::shape(kind), secondaryButton, fill, context, rect, {{x, y}}};
}

} // namespace qv::paint
