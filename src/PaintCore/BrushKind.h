#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

#include "PaintCore/PaintToolKind.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The entries of the brushes gallery and the kinds the textured brush paints.
enum class BrushKind { brush, calligraphy1, calligraphy2, airbrush, oil, crayon, marker, naturalPencil, watercolor };

/// "paint.brush." followed by the raw value.
QString titleKey(BrushKind kind);
/// The tool that paints the kind: brush, airbrush, or the textured brush for the others.
PaintToolKind tool(BrushKind kind);
bool isTextured(BrushKind kind);
bool isAvailable(BrushKind kind);
/// `brush` for the brush tool, `airbrush` for the airbrush tool, nothing for any other tool.
std::optional<BrushKind> brushKindForTool(PaintToolKind tool);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::BrushKind> {
    using B = qv::paint::BrushKind;
    static constexpr std::array<EnumEntry<B, std::string_view>, 9> entries{{
        {B::brush, "brush"},
        {B::calligraphy1, "calligraphy1"},
        {B::calligraphy2, "calligraphy2"},
        {B::airbrush, "airbrush"},
        {B::oil, "oil"},
        {B::crayon, "crayon"},
        {B::marker, "marker"},
        {B::naturalPencil, "naturalPencil"},
        {B::watercolor, "watercolor"},
    }};
};
