#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

#include "PaintCore/PaintToolKind.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The 23 shapes: five drawn by their own tools, the rest (rounded rectangle, triangle ... lightning) by the
/// gallery shape tool.
enum class ShapeKind {
    line,
    curve,
    ellipse,
    rectangle,
    roundedRectangle,
    polygon,
    triangle,
    rightTriangle,
    diamond,
    pentagon,
    hexagon,
    arrowRight,
    arrowLeft,
    arrowUp,
    arrowDown,
    star4,
    star5,
    star6,
    calloutRounded,
    calloutOval,
    calloutCloud,
    heart,
    lightning,
};

/// "paint.shape." followed by the raw value.
QString titleKey(ShapeKind kind);
/// True for the gallery shapes.
bool usesVertices(ShapeKind kind);
/// True where the outline depends on the pixel size of the rectangle it is fitted into.
bool isCurved(ShapeKind kind);
bool isAvailable(ShapeKind kind);
/// The tool that draws the kind; every gallery kind is drawn by `shape`.
PaintToolKind tool(ShapeKind kind);
/// The kind of the line, curve, ellipse, rectangle and polygon tools; nothing for every other tool.
std::optional<ShapeKind> shapeKindForTool(PaintToolKind tool);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::ShapeKind> {
    using S = qv::paint::ShapeKind;
    static constexpr std::array<EnumEntry<S, std::string_view>, 23> entries{{
        {S::line, "line"},
        {S::curve, "curve"},
        {S::ellipse, "ellipse"},
        {S::rectangle, "rectangle"},
        {S::roundedRectangle, "roundedRectangle"},
        {S::polygon, "polygon"},
        {S::triangle, "triangle"},
        {S::rightTriangle, "rightTriangle"},
        {S::diamond, "diamond"},
        {S::pentagon, "pentagon"},
        {S::hexagon, "hexagon"},
        {S::arrowRight, "arrowRight"},
        {S::arrowLeft, "arrowLeft"},
        {S::arrowUp, "arrowUp"},
        {S::arrowDown, "arrowDown"},
        {S::star4, "star4"},
        {S::star5, "star5"},
        {S::star6, "star6"},
        {S::calloutRounded, "calloutRounded"},
        {S::calloutOval, "calloutOval"},
        {S::calloutCloud, "calloutCloud"},
        {S::heart, "heart"},
        {S::lightning, "lightning"},
    }};
};
