#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The seventeen tools the user picks in the ribbon; the raw value is the case name.
enum class PaintToolKind {
    freeSelect,
    rectSelect,
    eraser,
    fill,
    eyedropper,
    magnifier,
    pencil,
    brush,
    text,
    line,
    curve,
    rectangle,
    ellipse,
    polygon,
    airbrush,
    shape,
    texturedBrush,
};

/// "paint.tool." followed by the raw value.
QString labelKey(PaintToolKind kind);
/// The platform symbol shown as the tool's icon; none for `fill`, whose icon the ribbon draws itself.
std::optional<QString> symbolName(PaintToolKind kind);
bool isSelection(PaintToolKind kind);
bool usesThickness(PaintToolKind kind);
bool usesFill(PaintToolKind kind);
/// Every kind but the two selections, the magnifier and text.
bool drawsOnCanvas(PaintToolKind kind);
/// The tools that draw a shape from its anchor: line, curve, rectangle, ellipse, polygon and the gallery's shapes.
bool drawsShape(PaintToolKind kind);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::PaintToolKind> {
    using K = qv::paint::PaintToolKind;
    static constexpr std::array<EnumEntry<K, std::string_view>, 17> entries{{
        {K::freeSelect, "freeSelect"},
        {K::rectSelect, "rectSelect"},
        {K::eraser, "eraser"},
        {K::fill, "fill"},
        {K::eyedropper, "eyedropper"},
        {K::magnifier, "magnifier"},
        {K::pencil, "pencil"},
        {K::brush, "brush"},
        {K::text, "text"},
        {K::line, "line"},
        {K::curve, "curve"},
        {K::rectangle, "rectangle"},
        {K::ellipse, "ellipse"},
        {K::polygon, "polygon"},
        {K::airbrush, "airbrush"},
        {K::shape, "shape"},
        {K::texturedBrush, "texturedBrush"},
    }};
};
